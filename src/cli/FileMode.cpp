#include "cli/FileMode.h"

#include "cli/FileRun.h"
#include "sheets/IsInstalled.h"
#include "sheets/SuiteFactory.h"
#include "sheets/SuiteSignals.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace tsl::cli {

int runFileMode(const CliOptions& options) {
    // Interrupted or terminated: our suite goes down with us.
    installSuiteSignalHandlers();
    // No more suites than files: each start costs more than a file.
    const auto suites =
        createSuitePool(std::min(suiteCountSetting(), std::max(1, int(options.paths.size()))));
    if (!CheckOfficeSuites(*suites)) {
        suites->shutdown();
        std::fprintf(stderr, "%s\n", officeSuiteMissingMessage().toUtf8().constData());
        return kSuiteMissing;
    }
    // Progress only for a person watching the terminal.
    std::FILE* progress = ::isatty(STDERR_FILENO) == 1 ? stderr : nullptr;
    const int status = runFiles(options, *suites, stdout, progress);
    suites->shutdown();
    return status;
}

}  // namespace tsl::cli
