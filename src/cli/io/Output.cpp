/*
 * Writes each byte array straight to the descriptor with ::write. It loops over partial writes,
 * retries on EINTR and waits in poll while a non-blocking descriptor is full. The first failure is
 * kept as error text; from then on every write returns false without writing, and close keeps that
 * first reason.
 */
#include "cli/io/Output.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tsl::cli {

bool Output::write(const QByteArray& bytes) {
    if (failed()) {
        return false;
    }
    // The hook runs once per write call, before any bytes go out, and never after a failure.
    if (beforeWrite_) {
        beforeWrite_();
    }
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, static_cast<size_t>(left));
        if (n > 0) {
            at += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard output left non-blocking by whoever started us.
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else {
            // A write that returns 0 has no errno to report, so it is recorded as EIO.
            fail(n < 0 ? errno : EIO);
            return false;
        }
    }
    return true;
}

bool Output::close() {
    // EINTR from close is not treated as a failure, and an earlier failure is not overwritten. fd_
    // is set to -1 in every case.
    if (::close(fd_) != 0 && errno != EINTR && !failed()) {
        fail(errno);
    }
    fd_ = -1;
    return !failed();
}

bool Output::isOpen(int fd) {
    // F_GETFD fails with EBADF only for a descriptor that is not open. Success, or any other
    // error, counts as open.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

void Output::fail(int err) {
    // Only EPIPE marks the reader as gone; any other errno leaves it false.
    readerGone_ = err == EPIPE;
    error_ = QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace tsl::cli
