// The private profile is marked with the installed suite's version, so that only its very
// first start does the suite's first-start work (graphics self-tests that write a log).
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuiteLocator.h"
#include "sheets/process/SuiteProcess.h"
#include "sheets/process/SuiteProfile.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString programFolder() {
    return QFileInfo(tsl::locateSuiteBinary()).absolutePath();
}

TEST(SuiteProfile, InstalledVersionIsTheOneTheSuiteReports) {
    QProcess suite;
    suite.start(tsl::locateSuiteBinary(), {QStringLiteral("--version")});
    ASSERT_TRUE(suite.waitForFinished(60000));
    const QString said = QString::fromUtf8(suite.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral(R"((\d+)\.(\d+)\.\d)")).match(said);
    ASSERT_TRUE(match.hasMatch()) << said.toStdString();
    const QByteArray expected = (match.captured(1) + QLatin1Char('.') + match.captured(2)).toUtf8();
    EXPECT_EQ(tsl::SuiteProfile::installedVersion(programFolder()), expected);
}

TEST(SuiteProfile, NoVersionFromAFolderWithoutTheRegistry) {
    QTemporaryDir dir;
    EXPECT_TRUE(tsl::SuiteProfile::installedVersion(dir.path()).isEmpty());
}

// Profiles live under the cache folder: a fresh one for this test alone.
class FreshProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
    }
    void TearDown() override {
        qputenv("XDG_CACHE_HOME", saved_);
        EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
    }
    static QString profile() {
        return tsl::SuiteProfile::baseFolder() + QStringLiteral("/suite-profile-0");
    }
    static QString selfTestLog() {
        return profile() + QStringLiteral("/user/GraphicsRenderTests.log");
    }

    // One start of our suite on the profile, used and ended.
    static void startAndEnd() {
        auto suite = tsl::createOfficeSuite();
        ASSERT_NE(suite->connect(), nullptr);
        suite->shutdown();
    }

    tsl::test::TempSettings settings_;
    QTemporaryDir cache_;
    QByteArray saved_;
};

// A %N in the cache folder's path (from HOME or XDG_CACHE_HOME) is part of the name, not a
// place for the slot's number.
TEST(SuiteProfilePaths, APercentInTheCacheFolderIsKept) {
    QTemporaryDir root;
    const QString cache = root.filePath(QStringLiteral("a%1b%2"));
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(
        QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    {
        tsl::test::TempSettings settings;
        const tsl::SuiteProfile profile;
        EXPECT_TRUE(profile.folder().startsWith(cache + QLatin1Char('/')))
            << profile.folder().toStdString();
        EXPECT_TRUE(profile.folder().endsWith(QStringLiteral("/suite-profile-0")))
            << profile.folder().toStdString();
    }
    qputenv("XDG_CACHE_HOME", saved);
}

TEST_F(FreshProfiles, FirstStartWorkIsDoneOnceNotAtEveryStart) {
    startAndEnd();
    QFile xcu(profile() + QStringLiteral("/user/registrymodifications.xcu"));
    ASSERT_TRUE(xcu.open(QIODevice::ReadOnly));
    const QByteArray mark = "\"ooSetupLastVersion\" oor:op=\"fuse\"><value>" +
                            tsl::SuiteProfile::installedVersion(programFolder()) + "</value>";
    const QByteArray xml = xcu.readAll();
    xcu.close();
    EXPECT_TRUE(xml.contains(mark)) << xml.toStdString();
    EXPECT_FALSE(QFile::exists(selfTestLog()));
    startAndEnd();
    EXPECT_FALSE(QFile::exists(selfTestLog())) << "the second start repeated the first-start work";

    // Without the mark the suite does that work again, and the log shows it: what the checks
    // above look for is really there to be seen.
    ASSERT_TRUE(xcu.open(QIODevice::WriteOnly | QIODevice::Truncate));
    xcu.write(QByteArray(xml).replace(mark,
                                      "\"ooSetupLastVersion\" oor:op=\"fuse\"><value>"
                                      "</value>"));
    xcu.close();
    tsl::SuiteProcess bare;
    bare.start(tsl::locateSuiteBinary(), profile(),
               QStringLiteral("tessaloom-pipe-%1-bare").arg(::getpid()));
    tsl::test::waitUntil([&bare] { return QFile::exists(selfTestLog()) || !bare.alive(); });
    bare.kill();
    EXPECT_TRUE(QFile::exists(selfTestLog()));

    // A mark of another version (an upgraded suite) is replaced by the installed one.
    ASSERT_TRUE(QFile::remove(selfTestLog()));
    startAndEnd();
    EXPECT_FALSE(QFile::exists(selfTestLog()));
}

// Every start of a suite leaves lu*.tmp folders in its TMPDIR, the profile's tmp/, and a suite
// is killed rather than closed: they go when it ends, and what a killed run left goes at the
// next start.
TEST_F(FreshProfiles, TheSuitesTemporaryFilesGo) {
    const QString temp = profile() + QStringLiteral("/tmp");
    startAndEnd();
    const auto entries = [&temp] {
        return QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(entries(), QStringList());
    EXPECT_EQ(QFile::permissions(temp) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions());

    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/lu999999left.tmp/deep")));
    auto suite = tsl::createOfficeSuite();
    ASSERT_NE(suite->connect(), nullptr);
    // The suite running makes its own there.
    EXPECT_TRUE(tsl::test::waitUntil([&] { return !entries().isEmpty(); }));
    EXPECT_FALSE(entries().contains(QStringLiteral("lu999999left.tmp")));
    suite->shutdown();
    EXPECT_EQ(entries(), QStringList());
}

}  // namespace
