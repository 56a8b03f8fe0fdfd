#pragma once

#include <seccomp.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tsl::test {

// A system that gives a process fewer namespaces than this one, made in a child of ours with
// a seccomp filter (inherited by everything it starts):
//   NoNamespaces: every namespace refused, as a container's default profile does (unshare and
//     clone with a namespace flag fail with EPERM; clone3, whose flags cannot be looked at,
//     with ENOSYS, so that callers fall back to clone);
//   NoMounts: namespaces made, but mounting refused, as a user namespace without the right to
//     mount is (some systems' security modules restrict them so).
class NamespaceRefusal {
public:
    enum Kind { NoNamespaces, NoMounts };

    explicit NamespaceRefusal(Kind kind) {
        std::unique_ptr<void, void (*)(void*)> ctx(seccomp_init(SCMP_ACT_ALLOW),
                                                   [](void* c) { seccomp_release(c); });
        if (!ctx) {
            return;
        }
        int rc = 0;
        if (kind == NoMounts) {
            rc |= seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mount), 0);
        } else {
            const unsigned long flags[] = {CLONE_NEWUSER,  CLONE_NEWNS,  CLONE_NEWNET,
                                           CLONE_NEWPID,   CLONE_NEWIPC, CLONE_NEWUTS,
                                           CLONE_NEWCGROUP};
            for (const unsigned long flag : flags) {
                for (const int call : {SCMP_SYS(unshare), SCMP_SYS(clone)}) {
                    rc |= seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(EPERM), call, 1,
                                           SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag));
                }
            }
            rc |= seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
        }
        const int fd = ::memfd_create("test-namespaces", MFD_CLOEXEC);
        if (rc != 0 || fd < 0 || seccomp_export_bpf(ctx.get(), fd) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            return;
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        program_.resize(static_cast<size_t>(size) / sizeof(sock_filter));
        if (::pread(fd, program_.data(), static_cast<size_t>(size), 0) != size) {
            program_.clear();
        }
        ::close(fd);
    }

    bool ready() const { return !program_.empty(); }

    // In a child between fork and exec: async-signal-safe.
    bool applyInChild() const noexcept {
        sock_fprog program{static_cast<unsigned short>(program_.size()),
                           const_cast<sock_filter*>(program_.data())};
        return !program_.empty() && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
    }

private:
    std::vector<sock_filter> program_;
};

}  // namespace tsl::test
