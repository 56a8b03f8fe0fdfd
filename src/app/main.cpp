#include "app/Startup.h"
#include "common/Utf8Locale.h"
#include "sheets/SuiteFactory.h"
#include "sheets/SuiteSignals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before any thread exists: it changes the environment.
    tsl::useUtf8CharacterType();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaloom"));
    // Ties the window to its menu entry (icon and name in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brovantis.tessaloom"));
    // Our suite process goes with us, also when we are interrupted.
    tsl::installSuiteSignalHandlers();
    const auto suites = tsl::createSuitePool();
    return tsl::runMainWindow(*suites);
}
