/*
 * Compiles, in the parent, a seccomp program that refuses non-AF_UNIX sockets and io_uring setup.
 * libseccomp exports its BPF into a memory file, and the program is read back from there into
 * program_. The child later only hands that ready vector to the kernel with prctl.
 */
#include "sheets/process/SuiteNetworkFilter.h"

#include "sheets/SuiteError.h"

#include <seccomp.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tsl {

namespace {

struct ContextFree {
    void operator()(scmp_filter_ctx ctx) const { seccomp_release(ctx); }
};
using Context = std::unique_ptr<void, ContextFree>;

[[noreturn]] void fail(const char* what, int error) {
    throw SuiteError(
        QStringLiteral("The office suite's network filter could not be made (%1: %2).")
            .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

SuiteNetworkFilter::SuiteNetworkFilter() {
    // Every call that no rule below matches is allowed.
    Context ctx(seccomp_init(SCMP_ACT_ALLOW));
    if (!ctx) {
        fail("seccomp_init", ENOMEM);
    }
    // Any socket but a local one is refused as if the kind did not exist.
    int rc = seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                              SCMP_A0(SCMP_CMP_NE, AF_UNIX));
    if (rc == 0) {
        // io_uring can make sockets without the socket call.
        rc = seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup), 0);
    }
    if (rc != 0) {
        // libseccomp reports errors as negative errno values, hence the sign flip.
        fail("seccomp_rule_add", -rc);
    }
    const int fd = ::memfd_create("tessaloom-seccomp", MFD_CLOEXEC);
    if (fd < 0) {
        fail("memfd_create", errno);
    }
    rc = seccomp_export_bpf(ctx.get(), fd);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // The export must be a whole number of sock_filter instructions; an empty or ragged export is
    // reported as EINVAL.
    if (rc != 0 || size <= 0 || size % static_cast<off_t>(sizeof(sock_filter)) != 0) {
        ::close(fd);
        fail("seccomp_export_bpf", rc != 0 ? -rc : EINVAL);
    }
    program_.resize(static_cast<size_t>(size) / sizeof(sock_filter));
    const ssize_t read = ::pread(fd, program_.data(), static_cast<size_t>(size), 0);
    ::close(fd);
    if (read != size) {
        fail("read", errno);
    }
}

bool SuiteNetworkFilter::applyInChild() const noexcept {
    sock_fprog program{static_cast<unsigned short>(program_.size()),
                       const_cast<sock_filter*>(program_.data())};
    // No-new-privileges comes first, because without it an unprivileged process may not install a
    // filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace tsl
