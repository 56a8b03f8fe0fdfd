// A real suite on a machine shared with other users: its sockets are made in a folder of its
// own, so another user holding or binding the names of its pipes changes nothing (and is never
// connected to), and a suite leaves neither a socket nor the folder behind.
#include "SheetReading.h"
#include "common/FileNames.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuitePipe.h"
#include "sheets/process/SuiteProfile.h"
#include "support/Neighbour.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using tsl::test::Neighbour;
using tsl::test::ourPipeFolders;
using tsl::test::ourSuiteProcesses;
using tsl::test::readWorkbook;

namespace {

constexpr uid_t kNobody = 65534;

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// The suites' cache folder (their profiles) somewhere else for the test's time.
class CacheFolder {
public:
    explicit CacheFolder(const QString& name)
        : dir_(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX")),
          before_(qgetenv("XDG_CACHE_HOME")) {
        qputenv("XDG_CACHE_HOME", tsl::encodeFileName(dir_.path()));
    }
    ~CacheFolder() { qputenv("XDG_CACHE_HOME", before_); }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;
    bool valid() const { return dir_.isValid(); }
    // The profile folder of slot n, as the suite is given it.
    static QString profile(int n) {
        return QFileInfo(tsl::SuiteProfile::baseFolder() +
                         QStringLiteral("/suite-profile-%1").arg(n))
            .absoluteFilePath();
    }

private:
    QTemporaryDir dir_;
    QByteArray before_;
};

TEST(RealSuiteSafety, SocketsAreInAFolderOfTheirOwnAndGoWithTheSuite) {
    tsl::test::TempSettings settings;
    // A profile whose URL needs escaping, under /tmp: the single-instance name computed from it
    // must be the suite's own, and the profile must stay writable in the suite's namespace.
    CacheFolder cache(QStringLiteral("tsl cache ä#%$"));
    ASSERT_TRUE(cache.valid());
    auto suite = tsl::createOfficeSuite();
    ASSERT_EQ(readWorkbook(*suite, fixture("small.ods")).size(), 1u);
    const auto pids = ourSuiteProcesses();
    ASSERT_EQ(pids.size(), 1u);
    const QStringList sockets = tsl::socketFilesBoundBy(pids.front());
    const QStringList folders = ourPipeFolders();
    ASSERT_EQ(folders.size(), 1) << folders.join(' ').toStdString();
    const QString folder = folders.front();
    struct stat st {};
    ASSERT_EQ(::stat(tsl::encodeFileName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Its pipe to us and its own single-instance pipe, both there and nowhere else.
    const QString single =
        tsl::pipeSocketIn(folder, tsl::singleInstancePipeName(CacheFolder::profile(0)));
    ASSERT_EQ(sockets.size(), 2) << sockets.join(' ').toStdString();
    EXPECT_TRUE(sockets.contains(single)) << sockets.join(' ').toStdString();
    for (const QString& socket : sockets) {
        EXPECT_TRUE(socket.startsWith(folder + QLatin1Char('/'))) << socket.toStdString();
    }
    suite.reset();
    for (const QString& socket : sockets) {
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

class RealSuiteNeighbour : public ::testing::TestWithParam<Neighbour::Holding> {};

TEST_P(RealSuiteNeighbour, AtItsWorstChangesNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to play another user";
    }
    tsl::test::TempSettings settings;
    CacheFolder cache(QStringLiteral("tsl-neighbour"));
    ASSERT_TRUE(cache.valid());
    const auto expected = [] {
        auto plain = tsl::createOfficeSuite();
        return readWorkbook(*plain, fixture("small.ods"));
    }();
    ASSERT_FALSE(expected.empty());
    // Every single-instance name it can compute from our cache folder, where the suite's
    // runtime would make it.
    QList<QByteArray> names;
    for (int slot = 0; slot < 8; ++slot) {
        const QString name = tsl::singleInstancePipeName(CacheFolder::profile(slot));
        for (const char* shared : {"/tmp", "/var/tmp"}) {
            names << tsl::encodeFileName(tsl::pipeSocketIn(QString::fromLatin1(shared), name));
        }
    }
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    Neighbour neighbour(kNobody, ::getuid(), GetParam(), names);
    ASSERT_TRUE(neighbour.holding());
    neighbour.watch(::getpid());
    std::optional<std::vector<tsl::test::SheetContent>> sheets;
    {
        auto suite = tsl::createOfficeSuite();
        sheets = readWorkbook(*suite, fixture("small.ods"));
    }
    const Neighbour::Report report = neighbour.finish();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(report.became);
    EXPECT_EQ(report.held, names.size());
    ASSERT_EQ(sheets->size(), expected.size());
    EXPECT_EQ(sheets->front().cells, expected.front().cells);
    // Nothing it held was ever connected to, and it could make nothing in the suite's folder.
    EXPECT_EQ(report.connections, 0);
    EXPECT_EQ(report.folderMade, 0);
    // It did get the names it saw, where the suite did not make them.
    EXPECT_GT(report.boundSeen, 0);
    EXPECT_GT(report.folderRefused, 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(ourSuiteProcesses().empty());
    EXPECT_TRUE(ourPipeFolders().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Holding, RealSuiteNeighbour,
                         ::testing::Values(Neighbour::Files, Neighbour::Sockets),
                         [](const auto& p) {
                             return std::string(p.param == Neighbour::Files ? "Files" : "Sockets");
                         });

}  // namespace
