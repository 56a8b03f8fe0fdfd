#pragma once

#include "cli/options/CliOptions.h"

// Whether the progress line is drawn, decided from where standard output and standard error
// lead, so that it never mixes into the results.
namespace tsl::cli {

struct ProgressPlacement {
    bool draw = false;
    // Standard output is the same terminal: the line is erased before each result.
    bool eraseBeforeResults = false;
};

// By default the line is drawn only on a terminal, and not when standard output is a pipe
// or socket (its reader, `head` or `less`, may write to that same terminal, where no erasing
// of ours can reach), nor when it is the same terminal and the format keeps results on one
// unfinished line (comma), which the redrawn line would wipe.
ProgressPlacement placeProgress(ProgressMode mode, Format format, int outFd, int errFd);

// True when both descriptors are the same terminal device.
bool sameTerminal(int fd1, int fd2);

}  // namespace tsl::cli
