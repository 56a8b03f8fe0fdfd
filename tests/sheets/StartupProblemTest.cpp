// A folder of ours that cannot be written or trusted does not stop the suite: it starts with
// its profile in a private folder for the run, and one warning names the folder and why.
// Only a suite that is really not there is reported as missing.
#include "sheets/IsInstalled.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/OwnFolder.h"
#include "support/AsNobody.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct FolderCase {
    const char* name;
    // Given a root-owned folder anyone may enter but only root may write: sets HOME and
    // XDG_CACHE_HOME (in the child) and returns what the warning must say.
    std::function<QString(const QString& lockedFolder)> arrange;
};

void useHome(const QString& home, const QString& cache) {
    qputenv("HOME", QFile::encodeName(home));
    if (cache.isEmpty()) {
        qunsetenv("XDG_CACHE_HOME");
    } else {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    }
}

QStringList* warnings = nullptr;

class UnwritableFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnwritableFolder, TheSuiteStartsWithItsProfileInAPrivateFolder) {
    tsl::test::TempSettings settings;
    QTemporaryDir dir;
    const QString locked = dir.path();
    {
        QFile inTheWay(locked + QStringLiteral("/file"));
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    // Root's and closed to nobody; for an ordinary user (the as-user stage), ours but read-only.
    const bool root = ::getuid() == 0;
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                        (root ? QFile::WriteOwner : QFile::Permissions())));
    QString says;
    const auto seen = tsl::test::inChildAs(tsl::test::ordinaryUid(), tsl::test::ordinaryGid(), [&] {
        says = GetParam().arrange(locked);
        QStringList warned;
        warnings = &warned;
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            warnings->append(message);
        });
        QString problem;
        QString profiles;
        {
            auto suite = tsl::createOfficeSuite();
            problem = tsl::officeSuiteStartupProblem(*suite);
            profiles = tsl::runFolder();
        }
        tsl::removeRunFolderNow();
        const bool gone = !profiles.isEmpty() && !QFile::exists(profiles);
        return QStringList{says, problem.replace(QLatin1Char('\n'), QLatin1Char(' ')),
                           gone ? QStringLiteral("gone") : QStringLiteral("kept")} +
               warned;
    });
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(seen.has_value()) << "could not become an ordinary user";
    ASSERT_GE(seen->size(), 3);
    EXPECT_EQ(seen->at(1), QString()) << seen->at(1).toStdString();
    EXPECT_EQ(seen->at(2), QStringLiteral("gone"));
    ASSERT_EQ(seen->size(), 4) << seen->join('\n').toStdString();
    EXPECT_TRUE(seen->at(3).contains(seen->at(0))) << seen->at(3).toStdString();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableFolder,
    ::testing::Values(FolderCase{"UnwritableHome",
                                 [](const QString& locked) {
                                     useHome(locked,
                                             QString());  // the cache would be made under it
                                     return QStringLiteral(
                                                "%1 cannot be written (permission "
                                                "denied)")
                                         .arg(locked);
                                 }},
                      FolderCase{"UnwritableCache",
                                 [](const QString& locked) {
                                     useHome(QStringLiteral("/nonexistent"), locked);
                                     return QStringLiteral(
                                                "%1 cannot be written (permission "
                                                "denied)")
                                         .arg(locked);
                                 }},
                      FolderCase{"FileInTheWay",
                                 [](const QString& locked) {
                                     useHome(QStringLiteral("/nonexistent"),
                                             locked + QStringLiteral("/file/cache"));
                                     return QStringLiteral(
                                                "%1/file cannot be written (a file "
                                                "is in the way)")
                                         .arg(locked);
                                 }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct BrokenSuiteCase {
    const char* name;
    const char* script;  // what the fake soffice.bin does; nullptr: name /bin/true itself
    const char* says;
};

class BrokenSuite : public ::testing::TestWithParam<BrokenSuiteCase> {};

// A suite that is there but does not start is named, with what happened to it.
TEST_P(BrokenSuite, SaysWhatHappenedInsteadOfNotInstalled) {
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("StartTimeoutSeconds"), QStringLiteral("1"));
    QTemporaryDir dir;
    QString named = QStringLiteral("/bin/true");
    if (GetParam().script) {
        named = dir.filePath(QStringLiteral("soffice.bin"));
        QFile script(named);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\n") + GetParam().script + "\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        // Our side of the connection uses the rest of the real suite's program folder.
        const QDir real(QStringLiteral(TESSALOOM_SUITE_PROGRAM_DIR));
        for (const QString& entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry != QLatin1String("soffice.bin")) {
                ASSERT_TRUE(QFile::link(real.filePath(entry), dir.filePath(entry)));
            }
        }
    }
    ::setenv("TESSALOOM_SOFFICE", QFile::encodeName(named).constData(), 1);
    auto suite = tsl::createOfficeSuite();
    const QString problem = tsl::officeSuiteStartupProblem(*suite);
    ::unsetenv("TESSALOOM_SOFFICE");
    EXPECT_FALSE(problem.contains(QStringLiteral("not installed"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(named)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QString::fromUtf8(GetParam().says))) << problem.toStdString();
    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Suites, BrokenSuite,
    ::testing::Values(BrokenSuiteCase{"NotASuite", nullptr, "is not LibreOffice"},
                      BrokenSuiteCase{"EndsAtOnce", "exit 3", "exit status 3"},
                      BrokenSuiteCase{"Crashes", "kill -SEGV $$", "signal 11 (SIGSEGV)"},
                      BrokenSuiteCase{"NeverAnswers", "exec /bin/sleep 60",
                                      "no answer within 1 seconds"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A suite the user named that is not there is the user's setting to mend, not a missing
// LibreOffice: the message names the setting and the path.
TEST(StartupProblem, NamedSuiteThatIsNotThereNamesTheSettingAndThePath) {
    struct Case {
        bool fromEnvironment;
        const char* says;
    };
    for (const Case& c : {Case{true, "The environment variable TESSALOOM_SOFFICE names "},
                          Case{false, "The setting OfficePath names "}}) {
        tsl::test::TempSettings settings;
        const QString named = QStringLiteral("/nonexistent/lo %1/soffice.bin");
        if (c.fromEnvironment) {
            ::setenv("TESSALOOM_SOFFICE", QFile::encodeName(named).constData(), 1);
        } else {
            tsl::settings::write(QStringLiteral("OfficePath"), named);
        }
        auto suite = tsl::createOfficeSuite();
        const QString problem = tsl::officeSuiteStartupProblem(*suite);
        ::unsetenv("TESSALOOM_SOFFICE");
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says) + named +
                                     QStringLiteral(", which does not exist")))
            << problem.toStdString();
        EXPECT_FALSE(problem.contains(QStringLiteral("not installed"))) << problem.toStdString();
        EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
    }
}

}  // namespace
