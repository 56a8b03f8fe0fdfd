#pragma once

#include "results/Clipboard.h"

namespace tsl {

// The clipboard the window copies to: Qt's, unless a test installed its own.
ClipboardAccess& systemClipboard();
// Installs c (nullptr restores Qt's). The caller keeps ownership.
void setSystemClipboard(ClipboardAccess* c);

}  // namespace tsl
