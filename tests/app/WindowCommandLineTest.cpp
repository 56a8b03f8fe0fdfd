// The window program's command line: help and version without a display, and one clear line
// (status 1) when there is no display to open, instead of Qt's abort.
#include "app/WindowCommandLine.h"
#include "common/SettingsTable.h"
#include "support/QtPrinters.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int status = -1;  // -1: did not exit normally (a crash or an abort)
    QByteArray out;
    QByteArray err;
};

// The built program with no display in its environment, or the one given.
ProgramRun runWindowProgram(const QStringList& args, const QString& display = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("TESSALOOM_BIN_DIR") + QStringLiteral("/tessaloom"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TEST(WindowCommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "-h"}) {
        const ProgramRun r = runWindowProgram({QString::fromLatin1(option)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Usage: tessaloom [OPTION...] [FILE_OR_FOLDER...]\n"))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    for (const char* option : {"--version", "-V"}) {
        const ProgramRun r = runWindowProgram({QString::fromLatin1(option)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "tessaloom " TESSALOOM_TEST_VERSION "\n");
    }
}

TEST(WindowCommandLine, WithoutADisplayOneLineAndStatusOne) {
    const ProgramRun none = runWindowProgram({});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err.count('\n'), 1) << none.err.toStdString();
    EXPECT_TRUE(none.err.startsWith("tessaloom: cannot open a window")) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains("tessaloom-extract")) << none.err.toStdString();

    // A display named but not there: Qt's platform start fails, and still one line.
    const ProgramRun unreachable = runWindowProgram({}, QStringLiteral(":4711"));
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(unreachable.err.count('\n'), 1) << unreachable.err.toStdString();
    EXPECT_TRUE(unreachable.err.startsWith("tessaloom: cannot open a window on display ':4711'"))
        << unreachable.err.toStdString();
}

TEST(WindowCommandLine, AnUnknownOptionIsOneLineAndStatusTwo) {
    // Without a display: a long option is judged before one is needed.
    const ProgramRun bogus = runWindowProgram({"/d/a.ods", "--bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.err, "tessaloom: unknown option '--bogus' (see tessaloom --help)\n");
    EXPECT_TRUE(bogus.out.isEmpty());

    // Qt's own option works; what Qt leaves with a dash is ours, and unknown.
    const ProgramRun left = runWindowProgram({"-platform", "offscreen", "-x"});
    EXPECT_EQ(left.status, 2);
    EXPECT_TRUE(left.err.endsWith("tessaloom: unknown option '-x' (see tessaloom --help)\n"))
        << left.err.toStdString();
}

TEST(WindowCommandLine, HelpListsEverySettingWithItsDefault) {
    const QString help = tsl::windowHelpText();
    for (const tsl::settings::SettingInfo& s : tsl::settings::settingsTable()) {
        const QString entry =
            "  " + s.key +
            (s.defaultText.isEmpty() ? QString() : " (default " + s.defaultText + ")");
        EXPECT_TRUE(help.contains(entry)) << entry.toStdString();
    }
    EXPECT_TRUE(help.contains("RestartAfterFiles (default 1000)"));
}

TEST(WindowCommandLine, OnlyHelpAndVersionAreTakenBeforeTheDisplay) {
    using tsl::WindowRequest;
    EXPECT_EQ(tsl::windowRequest({}), WindowRequest::Run);
    EXPECT_EQ(tsl::windowRequest({"-platform", "offscreen"}), WindowRequest::Run);
    EXPECT_EQ(tsl::windowRequest({"-platform", "offscreen", "--help"}), WindowRequest::Help);
    EXPECT_EQ(tsl::windowRequest({"-V"}), WindowRequest::Version);
    EXPECT_EQ(tsl::windowRequest({"--", "--help"}), WindowRequest::Run);
}

}  // namespace
