/*
 * Decides from the two descriptors whether the progress line is drawn and whether it must be
 * erased before results.
 */
#include "cli/ProgressPlacement.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tsl::cli {

namespace {

bool isPipeOrSocket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

bool sameTerminal(int fd1, int fd2) {
    if (::isatty(fd1) != 1 || ::isatty(fd2) != 1) {
        return false;
    }
    struct stat a {};
    struct stat b {};
    // Both being terminals, equal device numbers mean the same terminal device.
    return ::fstat(fd1, &a) == 0 && ::fstat(fd2, &b) == 0 && a.st_rdev == b.st_rdev;
}

ProgressPlacement placeProgress(ProgressMode mode, Format format, int outFd, int errFd) {
    ProgressPlacement p;
    p.eraseBeforeResults = sameTerminal(outFd, errFd);
    switch (mode) {
        case ProgressMode::Never:
            p.draw = false;
            break;
        case ProgressMode::Always:
            p.draw = true;
            break;
        case ProgressMode::Auto:
            // Auto draws only when stderr is a terminal and stdout is no pipe or socket, and not
            // for comma output on that same terminal.
            p.draw = ::isatty(errFd) == 1 && !isPipeOrSocket(outFd) &&
                     !(p.eraseBeforeResults && format == Format::Comma);
            break;
    }
    p.eraseBeforeResults = p.draw && p.eraseBeforeResults;
    return p;
}

}  // namespace tsl::cli
