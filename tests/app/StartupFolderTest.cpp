// The window's start-up check with a cache folder that cannot be made: the message names
// it, and the program ends as it does without a suite.
#include "WindowFixture.h"

#include "app/Startup.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/SuiteProcesses.h"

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
    const QByteArray before = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(inTheWay + QStringLiteral("/cache")));
    auto realSuite = createOfficeSuite();
    const int code = runMainWindow(*realSuite);
    qputenv("XDG_CACHE_HOME", before);

    EXPECT_NE(code, 0);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(
        QStringLiteral("The folder %1 cannot be written (a file is in the way).").arg(inTheWay)))
        << messages[0].text.toStdString();
    EXPECT_FALSE(messages[0].text.contains(QStringLiteral("not installed")));
    realSuite.reset();
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

}  // namespace
}  // namespace tsl::test
