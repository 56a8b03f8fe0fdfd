#include "cli/CliOptions.h"
#include "cli/Command.h"
#include "cli/Interruption.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    // Before anything opens a descriptor or starts a thread: a closed standard stream would
    // be taken by the next descriptor opened, and every thread inherits the signal mask.
    const bool stdoutOpen = tsl::cli::holdStandardDescriptors();
    tsl::cli::blockTerminatingSignals();
    QCoreApplication app(argc, argv);
    using tsl::cli::CliOptions;
    const CliOptions options = tsl::cli::parseArguments(app.arguments().mid(1));
    if (options.mode == CliOptions::Mode::Invalid) {
        std::fprintf(stderr, "tessaloom-extract: %s\n%s", options.error.toUtf8().constData(),
                     tsl::cli::usageHint().toUtf8().constData());
        return tsl::cli::kUsage;
    }
    if (!stdoutOpen) {
        // Nothing could go anywhere: better not to start.
        return tsl::cli::stdoutClosed();
    }
    switch (options.mode) {
        case CliOptions::Mode::Help:
            return tsl::cli::printText(tsl::cli::helpText());
        case CliOptions::Mode::Version:
            return tsl::cli::printText(tsl::cli::versionText());
        default:
            return tsl::cli::runCommand(options);
    }
}
