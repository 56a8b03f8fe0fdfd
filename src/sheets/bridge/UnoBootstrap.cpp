#include "sheets/bridge/UnoBootstrap.h"

#include "sheets/OfficeSuite.h"
#include "sheets/bridge/FdConnection.h"
#include "sheets/bridge/UnoText.h"

#include <QFileInfo>

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <mutex>

#include <signal.h>

namespace tsl::uno {

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using css::uno::XComponentContext;

Reference<XComponentContext> localContext(const QString& programFolder) {
    static std::mutex mutex;
    // Never released: tearing the context down at process exit races the bridge threads.
    static Reference<XComponentContext>* context = nullptr;
    std::lock_guard lock(mutex);
    if (context) {
        return *context;
    }
    // The bridge writes to its pipe with plain send(): a suite that dies mid-call would
    // otherwise end the whole program with SIGPIPE instead of failing that call.
    struct sigaction pipe {};
    if (::sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) {
        pipe.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &pipe, nullptr);
    }
    const QString rc = programFolder + QStringLiteral("/fundamentalrc");
    if (!QFileInfo(rc).isFile()) {
        throw SuiteError(
            QStringLiteral("The office suite's runtime settings %1 are missing").arg(rc));
    }
    // Handed to the runtime directly, never through setenv: other threads may be reading
    // the environment by now (a suite's is built from ours while the pool starts), and a
    // suite must get our environment as it is. The runtime looks at values set this way
    // before the environment.
    rtl::Bootstrap::set(
        toOUString(QStringLiteral("URE_BOOTSTRAP")),
        toOUString(QStringLiteral("vnd.sun.star.pathname:") + QFileInfo(rc).absoluteFilePath()));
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

Reference<XComponentContext> remoteContextOver(const Reference<XComponentContext>& local, int fd,
                                               const QString& description) {
    const Reference<css::connection::XConnection> connection(
        new FdConnection(fd, toOUString(description)));
    // Unnamed: a bridge of its own, never one shared with another caller.
    const Reference<css::bridge::XBridge> bridge =
        css::bridge::BridgeFactory::create(local)->createBridge(OUString(), OUString("urp"),
                                                                connection, nullptr);
    try {
        return Reference<XComponentContext>(
            bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
    } catch (...) {
        // Its reader thread would otherwise wait on the socket until the suite is gone.
        try {
            const Reference<css::lang::XComponent> component(bridge, UNO_QUERY);
            if (component.is()) {
                component->dispose();
            }
        } catch (...) {
        }
        throw;
    }
}

}  // namespace tsl::uno
