// A start that fails because a folder of ours cannot be written names that folder; only a
// suite that is really not there is reported as missing.
#include "sheets/IsInstalled.h"
#include "sheets/SuiteFactory.h"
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
    // XDG_CACHE_HOME (in the child) and returns the folder the message must name.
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

class UnwritableFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnwritableFolder, IsNamedInsteadOfAMissingSuite) {
    tsl::test::TempSettings settings;
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    const QString locked = dir.path();
    {
        QFile inTheWay(locked + QStringLiteral("/file"));
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    QString expectedFolder;
    const auto seen = tsl::test::asNobody([&] {
        expectedFolder = GetParam().arrange(locked);
        auto suite = tsl::createOfficeSuite();
        return QStringList{expectedFolder, tsl::officeSuiteStartupProblem(*suite)};
    });
    ASSERT_TRUE(seen.has_value()) << "could not become nobody";
    ASSERT_GE(seen->size(), 2);  // the message spans lines
    const QString& folder = seen->at(0);
    const QString problem = seen->mid(1).join(QLatin1Char('\n'));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("The folder %1 cannot be written (").arg(folder)))
        << problem.toStdString();
    EXPECT_FALSE(problem.contains(QStringLiteral("not installed"))) << problem.toStdString();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableFolder,
    ::testing::Values(FolderCase{"UnwritableHome",
                                 [](const QString& locked) {
                                     useHome(locked,
                                             QString());  // the cache would be made under it
                                     return locked;
                                 }},
                      FolderCase{"UnwritableCache",
                                 [](const QString& locked) {
                                     useHome(QStringLiteral("/nonexistent"), locked);
                                     return locked;
                                 }},
                      FolderCase{"FileInTheWay",
                                 [](const QString& locked) {
                                     useHome(QStringLiteral("/nonexistent"),
                                             locked + QStringLiteral("/file/cache"));
                                     return locked + QStringLiteral("/file");
                                 }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StartupProblem, MissingSuiteIsStillReportedAsMissing) {
    tsl::test::TempSettings settings;
    ::setenv("TESSALOOM_SOFFICE", "/nonexistent/soffice.bin", 1);
    auto suite = tsl::createOfficeSuite();
    EXPECT_EQ(tsl::officeSuiteStartupProblem(*suite), tsl::officeSuiteMissingMessage());
    ::unsetenv("TESSALOOM_SOFFICE");
}

}  // namespace
