#pragma once

#include <QString>

// Shell completions of tessaloom-extract, made from its own option table.
namespace tsl::docgen {

QString bashCompletion();
QString zshCompletion();
QString fishCompletion();

}  // namespace tsl::docgen
