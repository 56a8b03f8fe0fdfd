#include "cli/FileMode.h"

#include <cstdio>

namespace tsl::cli {

// Placeholder until the office suite connection is built in: then this creates the suite,
// checks it (kSuiteMissing when it cannot be reached) and hands it to runFiles (FileRun.h).
int runFileMode(const CliOptions&) {
    std::fputs("tessaloom-extract: reading spreadsheet files is not available in this build\n",
               stderr);
    return kSuiteMissing;
}

}  // namespace tsl::cli
