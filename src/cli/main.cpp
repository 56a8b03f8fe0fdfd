#include "cli/Command.h"
#include "cli/Interruption.h"
#include "cli/io/Messages.h"
#include "cli/options/CliOptions.h"
#include "common/FileNames.h"
#include "common/Utf8Locale.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    // Before anything opens a descriptor or starts a thread: a closed standard stream would
    // be taken by the next descriptor opened, and every thread inherits the signal mask.
    const bool stdoutOpen = tsl::cli::holdStandardDescriptors();
    tsl::cli::blockTerminatingSignals();
    tsl::useUtf8CharacterType();
    QCoreApplication app(argc, argv);
    // Paths are bytes: taken as they are, not through the locale's decoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << tsl::decodeFileName(QByteArray(argv[i]));
    }
    using tsl::cli::CliOptions;
    const CliOptions options = tsl::cli::parseArguments(arguments);
    if (options.mode == CliOptions::Mode::Invalid) {
        std::fprintf(stderr, "tessaloom-extract: %s\n%s",
                     tsl::printableFileName(options.error).toUtf8().constData(),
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
