// tessaloom-extract run by an ordinary user whose home cannot be written (a container under
// an arbitrary user, a system account): it reads the files with LibreOffice's profile in a
// private folder made for the run, says so in one line, and leaves nothing behind. Where no
// such folder can be made either, it names both folders instead of claiming that LibreOffice
// is not installed.
#include "support/AsNobody.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// The tool on small.ods as an ordinary user (nobody when the tests run as root), with HOME
// and TMPDIR as given.
ToolRun runAsOrdinaryUser(const QString& home, const QString& temp) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("TMPDIR", temp);
    env.remove("XDG_CACHE_HOME");
    QProcess p;
    p.setProcessEnvironment(env);
    static uid_t uid;
    static gid_t gid;
    uid = tsl::test::ordinaryUid();
    gid = tsl::test::ordinaryGid();
    p.setChildProcessModifier([] {
        // Permission bits bind only for an ordinary user; only async-signal-safe calls here.
        if (uid != ::getuid() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(99);
        }
    });
    p.start(qEnvironmentVariable("TESSALOOM_BIN_DIR") + "/tessaloom-extract",
            {qEnvironmentVariable("TESSALOOM_TEST_DATA") + "/sheets/small.ods"});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A folder every user may enter; a home in it that the user cannot write to (root's for
// nobody, the user's own but read-only otherwise).
struct Folders {
    QTemporaryDir dir;
    QString home = dir.filePath(QStringLiteral("home"));
    QString temp = dir.filePath(QStringLiteral("tmp"));
    Folders() {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QDir().mkpath(home);
        ::chmod(QFile::encodeName(home).constData(), 0555);
        QDir().mkpath(temp);
    }
    ~Folders() { ::chmod(QFile::encodeName(home).constData(), 0755); }
    void tempForTheUser() const {
        ::chown(QFile::encodeName(temp).constData(), tsl::test::ordinaryUid(),
                tsl::test::ordinaryGid());
        ::chmod(QFile::encodeName(temp).constData(), 0700);
    }
};

TEST(CliStartupFolder, UnwritableHomeReadsInAPrivateFolderWithOneWarning) {
    const Folders f;
    f.tempForTheUser();
    const ToolRun run = runAsOrdinaryUser(f.home, f.temp);
    ASSERT_NE(run.status, 99) << "could not become nobody";
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1Char('@'))) << run.out.toStdString();
    const QRegularExpression warning(QRegularExpression::anchoredPattern(
        QStringLiteral("tessaloom-extract: the cache folder %1/\\.cache/Brovantis/Tessaloom is "
                       "not used: %1 cannot be written \\(permission denied\\); LibreOffice's "
                       "profile is kept in %2/tessaloom-run-\\w{6} for this run only\n")
            .arg(QRegularExpression::escape(f.home), QRegularExpression::escape(f.temp))));
    EXPECT_TRUE(warning.match(run.err).hasMatch()) << run.err.toStdString();
    EXPECT_EQ(QDir(f.temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(CliStartupFolder, NoPrivateFolderEitherNamesBothAndTheStatusIsThree) {
    const Folders f;
    ::chmod(QFile::encodeName(f.temp).constData(), 0555);
    const ToolRun run = runAsOrdinaryUser(f.home, f.temp);
    ASSERT_NE(run.status, 99) << "could not become nobody";
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out.isEmpty());
    // One line, after the program's name.
    EXPECT_EQ(run.err,
              QStringLiteral("tessaloom-extract: The folder %1 cannot be written (permission "
                             "denied), and no private folder can be made instead: %2 cannot be "
                             "written (permission denied). LibreOffice is started with a "
                             "private profile kept there; without it LibreOffice cannot be "
                             "used.\n")
                  .arg(f.home, f.temp));
    EXPECT_FALSE(run.err.contains(QStringLiteral("not installed")));
}

}  // namespace
