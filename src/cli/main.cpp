#include "cli/CliOptions.h"
#include "cli/FileMode.h"
#include "cli/StdinMode.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using tsl::cli::CliOptions;
    const CliOptions options = tsl::cli::parseArguments(app.arguments().mid(1));
    switch (options.mode) {
        case CliOptions::Mode::Help:
            std::fputs(tsl::cli::usageText().toUtf8().constData(), stdout);
            return tsl::cli::kOk;
        case CliOptions::Mode::Stdin:
            return tsl::cli::runStdinMode(options);
        case CliOptions::Mode::Files:
            return tsl::cli::runFileMode(options);
        case CliOptions::Mode::Invalid:
            break;
    }
    std::fprintf(stderr, "tessaloom-extract: %s\n%s", options.error.toUtf8().constData(),
                 tsl::cli::usageText().toUtf8().constData());
    return tsl::cli::kUsage;
}
