/*
 * Builds the suite's environment from ours: every PATH and TMPDIR entry is dropped and replaced by
 * one naming the given folders.
 */
#include "sheets/process/SuiteEnvironment.h"

#include "common/FileNames.h"

#include <cstring>

extern char** environ;

namespace tsl {

std::vector<std::string> suiteEnvironment(const QString& programFolder, const QString& tempFolder) {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        // The '=' is part of the prefix, so a variable such as PATHEXT is kept.
        if (std::strncmp(e, "PATH=", 5) == 0 || std::strncmp(e, "TMPDIR=", 7) == 0) {
            continue;
        }
        env.emplace_back(e);
    }
    env.push_back("PATH=" + encodeFileName(programFolder).toStdString());
    env.push_back("TMPDIR=" + encodeFileName(tempFolder).toStdString());
    return env;
}

}  // namespace tsl
