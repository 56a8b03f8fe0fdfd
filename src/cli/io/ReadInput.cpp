/*
 * Reads a descriptor to its end in 64 KiB chunks, waiting in poll on it together with an optional
 * wake descriptor. The result is the bytes so far plus either an error text or a stopped flag.
 * readInput takes "-" as standard input and otherwise opens the named file, encoding the name as a
 * file name; it closes only what it opened.
 */
#include "cli/io/ReadInput.h"

#include "common/FileNames.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tsl::cli {

namespace {

QString describe(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

InputText readAllFrom(int fd, int wakeFd) {
    InputText in;
    char buffer[1 << 16];
    for (;;) {
        // Waiting in poll rather than read, so that a signal's wake-up is seen even while
        // the other end of a pipe is silent.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // With wakeFd at -1, only the first entry is polled and the wake entry is never looked at.
        // The timeout of -1 waits for as long as it takes.
        const int r = ::poll(fds, wakeFd >= 0 ? 2 : 1, -1);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            in.error = describe(errno);
            return in;
        }
        // The wake descriptor is checked before reading. When both are ready, the stop wins, and
        // the bytes read so far come back alongside stopped.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
            in.stopped = true;
            return in;
        }
        // Read runs after every poll return, including POLLHUP or POLLERR on fd. In those cases
        // read gives 0 (the end) or an error, so the loop still ends.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            in.bytes.append(buffer, static_cast<qsizetype>(n));
        } else if (n == 0) {
            return in;
        } else if (errno != EINTR && errno != EAGAIN) {
            in.error = describe(errno);
            return in;
        }
    }
}

InputText readInput(const QString& name, int wakeFd) {
    if (name == QLatin1String("-")) {
        return readAllFrom(STDIN_FILENO, wakeFd);
    }
    const int fd = ::open(encodeFileName(name).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened yields an InputText with only the error set, never stopped.
    if (fd < 0) {
        InputText in;
        in.error = describe(errno);
        return in;
    }
    InputText in = readAllFrom(fd, wakeFd);
    ::close(fd);
    return in;
}

}  // namespace tsl::cli
