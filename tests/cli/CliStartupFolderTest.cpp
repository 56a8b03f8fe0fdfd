// tessaloom-extract run by an ordinary user whose home cannot be written: it names the
// folder instead of claiming that LibreOffice is not installed.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace {

TEST(CliStartupFolder, UnwritableHomeIsNamedAndTheStatusIsThree) {
    QTemporaryDir home;
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("XDG_CACHE_HOME");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        // Permission bits bind only for an ordinary user; only async-signal-safe calls here.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(99);
        }
    });
    p.start(qEnvironmentVariable("TESSALOOM_BIN_DIR") + "/tessaloom-extract",
            {qEnvironmentVariable("TESSALOOM_TEST_DATA") + "/sheets/small.ods"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_NE(p.exitCode(), 99) << "could not become nobody";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    // One line, after the program's name.
    EXPECT_TRUE(err.startsWith(
        QStringLiteral("tessaloom-extract: The folder %1 cannot be written (permission denied).")
            .arg(home.path())))
        << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("not installed"))) << err.toStdString();
}

}  // namespace
