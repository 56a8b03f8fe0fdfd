#include "cli/FileMode.h"

#include "cli/FileRun.h"
#include "sheets/IsInstalled.h"
#include "sheets/SuiteFactory.h"
#include "sheets/SuiteSignals.h"

#include <cstdio>

#include <unistd.h>

namespace tsl::cli {

int runFileMode(const CliOptions& options) {
    // Interrupted or terminated: our suite goes down with us.
    installSuiteSignalHandlers();
    const auto suite = createOfficeSuite();
    const QString problem = officeSuiteStartupProblem(*suite);
    if (!problem.isEmpty()) {
        suite->shutdown();
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return kSuiteMissing;
    }
    // Progress only for a person watching the terminal.
    std::FILE* progress = ::isatty(STDERR_FILENO) == 1 ? stderr : nullptr;
    const int status = runFiles(options, *suite, stdout, progress);
    suite->shutdown();
    return status;
}

}  // namespace tsl::cli
