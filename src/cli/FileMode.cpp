#include "cli/FileMode.h"

#include <cstdio>

namespace tsl::cli {

// Reading spreadsheet files needs the office suite connection, which this build lacks.
int runFileMode(const CliOptions&) {
    std::fputs("tessaloom-extract: reading spreadsheet files is not available in this build\n",
               stderr);
    return kSuiteMissing;
}

}  // namespace tsl::cli
