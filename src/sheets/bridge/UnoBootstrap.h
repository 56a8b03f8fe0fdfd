#pragma once

#include <QString>

#include <com/sun/star/uno/XComponentContext.hpp>

namespace tsl::uno {

// Our own local UNO context, made once per process from the suite's fundamentalrc in
// programFolder (the client crashes on first service use without it).
css::uno::Reference<css::uno::XComponentContext> localContext(const QString& programFolder);

}  // namespace tsl::uno
