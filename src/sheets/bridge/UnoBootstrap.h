#pragma once

#include <QString>

#include <com/sun/star/uno/XComponentContext.hpp>

namespace tsl::uno {

// Our own local UNO context, made once per process from the suite's fundamentalrc in
// programFolder (the client crashes on first service use without it).
css::uno::Reference<css::uno::XComponentContext> localContext(const QString& programFolder);

// The component context of the suite at the other end of fd, a stream socket connected to its
// pipe and checked (taken over: closed once the bridge made over it ends, or at once when
// none can be made). Throws css::uno::Exception when the other side does not answer.
css::uno::Reference<css::uno::XComponentContext> remoteContextOver(
    const css::uno::Reference<css::uno::XComponentContext>& local, int fd,
    const QString& description);

}  // namespace tsl::uno
