#include "sheets/uno/UnoBootstrap.h"

#include "sheets/OfficeSuite.h"
#include "sheets/uno/UnoText.h"

#include <QFileInfo>

#include <cppuhelper/bootstrap.hxx>

#include <mutex>

namespace tsl::uno {

using css::uno::Reference;
using css::uno::XComponentContext;

Reference<XComponentContext> localContext(const QString& programFolder) {
    static std::mutex mutex;
    // Never released: tearing the context down at process exit races the bridge threads.
    static Reference<XComponentContext>* context = nullptr;
    std::lock_guard lock(mutex);
    if (context) {
        return *context;
    }
    const QString rc = programFolder + QStringLiteral("/fundamentalrc");
    if (!QFileInfo(rc).isFile()) {
        throw SuiteError(
            QStringLiteral("The office suite's runtime settings %1 are missing").arg(rc));
    }
    // Set in code, so that whoever starts us need not know about it.
    const QByteArray bootstrap =
        "vnd.sun.star.pathname:" + QFile::encodeName(QFileInfo(rc).absoluteFilePath());
    // Through Qt's lock: the suites of a pool start side by side, reading the environment.
    qputenv("URE_BOOTSTRAP", bootstrap);
    try {
        // Reads the unorc beside the URE libraries, which takes the rest from URE_BOOTSTRAP.
        context =
            new Reference<XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
    } catch (const css::uno::Exception& e) {
        throw SuiteError(QStringLiteral("The office suite's runtime could not be started: %1")
                             .arg(toQString(e.Message)));
    }
    return *context;
}

}  // namespace tsl::uno
