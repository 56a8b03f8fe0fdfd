// The tool loads LibreOffice's libraries only with the bridge module, when it reads alone.
#include "ToolProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tsl::test::fixture;
using tsl::test::Outcome;
using tsl::test::runTool;
using tsl::test::toolPath;

TEST(CliBridgeModule, TheToolStartsWithoutLibreOfficesLibraries) {
    // The dynamic loader lists what the program needs and stops before it runs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable makes the glibc dynamic loader print the libraries it resolved and exit before
    // main, so the tool never handles --version and stdout holds only that list.
    env.insert("LD_TRACE_LOADED_OBJECTS", "1");
    const Outcome r = runTool({QStringLiteral("--version")}, {}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Finding Qt proves the list was really printed, which is what makes the two absences below
    // mean something.
    EXPECT_TRUE(r.out.contains("libQt6Core")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("libuno_")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("libtessaloom_suite_bridge")) << r.out.toStdString();
}

TEST(CliBridgeModule, WithoutTheModuleAReadEndsWithOneMessageSayingSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The copy sits alone in an empty temporary folder, with no bridge module next to it.
    const QString tool = dir.filePath(QStringLiteral("tessaloom-extract"));
    ASSERT_TRUE(QFile::copy(toolPath(), tool));
    QProcess p;
    p.start(tool, {QStringLiteral("--no-service"), fixture("small.ods")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
    // A missing module must end in exit code 3 with nothing on stdout.
    EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(err.startsWith("tessaloom-extract: ")) << err.toStdString();
    EXPECT_TRUE(
        err.contains("The part of the program that talks to LibreOffice could not be "
                     "loaded: "))
        << err.toStdString();
    EXPECT_TRUE(err.contains("libtessaloom_suite_bridge.so")) << err.toStdString();
    // Exactly one newline means the whole report is the single prefixed line and nothing else.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
}

}  // namespace
