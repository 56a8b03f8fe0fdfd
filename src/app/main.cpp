#include "app/Startup.h"
#include "app/WindowCommandLine.h"
#include "common/Utf8Locale.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuiteSignals.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    // Before any thread exists: it changes the environment.
    tsl::useUtf8CharacterType();
    // Help, version and a missing display are settled before any display is opened.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    switch (tsl::windowRequest(args)) {
        case tsl::WindowRequest::Help:
            std::fputs(tsl::windowHelpText().toUtf8().constData(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case tsl::WindowRequest::Version:
            std::fputs(tsl::windowVersionText().toUtf8().constData(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case tsl::WindowRequest::Run:
            break;
    }
    // A long option we do not know is told before any display is needed; a single dash may
    // still be one of Qt's, judged once Qt took its own.
    const auto argumentBytes = [](int count, char** values) {
        QList<QByteArray> bytes;
        for (int i = 1; i < count; ++i) {
            bytes.append(QByteArray(values[i]));
        }
        return bytes;
    };
    const auto unknownOption = [](const QString& problem) {
        std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
        return 2;
    };
    if (const tsl::WindowArguments early = tsl::windowArguments(argumentBytes(argc, argv), false);
        !early.problem.isEmpty()) {
        return unknownOption(early.problem);
    }
    for (const QString& problem : {tsl::missingDisplayProblem(args), tsl::windowLimitsProblem()}) {
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
            return 1;
        }
    }
    std::unique_ptr<QApplication> app;
    {
        const tsl::DisplayStartGuard guard;
        app = std::make_unique<QApplication>(argc, argv);
    }
    // The application object took Qt's options out of argv: the rest is ours.
    const tsl::WindowArguments given = tsl::windowArguments(argumentBytes(argc, argv), true);
    if (!given.problem.isEmpty()) {
        return unknownOption(given.problem);
    }
    QApplication::setApplicationName(QStringLiteral("tessaloom"));
    // Ties the window to its menu entry (icon and name in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brovantis.tessaloom"));
    // Our suite process goes with us, also when we are interrupted.
    tsl::installSuiteSignalHandlers();
    return tsl::runMainWindowWith([] { return tsl::createSuitePool(); }, given.paths);
}
