// The window's start-up check with a cache folder that cannot be made, nor a private folder
// for the run: the message names both, and the program ends as it does without a suite.
#include "WindowFixture.h"

#include "app/Startup.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/SuiteProcesses.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tsl::test {
namespace {

using StartUpFolder = WindowTest;

TEST_F(StartUpFolder, CacheFolderThatCannotBeMadeIsNamed) {
    QTemporaryDir dir;
    const QString inTheWay = dir.filePath(QStringLiteral("cache-is-a-file"));
    {
        QFile f(inTheWay);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Nor can a private folder be made in its place: anyone may write where it would go.
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::Permissions(0x7777)));
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    const QByteArray beforeTemp = qgetenv("TMPDIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(inTheWay + QStringLiteral("/cache")));
    qputenv("TMPDIR", QFile::encodeName(open));
    auto realSuite = createOfficeSuite();
    const int code = runMainWindow(*realSuite);
    qputenv("XDG_CACHE_HOME", before);
    qputenv("TMPDIR", beforeTemp);

    EXPECT_NE(code, 0);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(
        QStringLiteral("The folder %1 cannot be written (a file is in the way), and no private "
                       "folder can be made instead: %2 cannot be used (other users may write "
                       "in it).")
            .arg(inTheWay, open)))
        << messages[0].text.toStdString();
    EXPECT_FALSE(messages[0].text.contains(QStringLiteral("not installed")));
    realSuite.reset();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

}  // namespace
}  // namespace tsl::test
