#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QStringList>

namespace tsl {

// Creates the main window, runs its load sequence and, when the suite is reachable, shows
// it centred and runs the event loop until it is closed. Needs a QApplication. Returns the
// program's exit code; the suite is shut down before returning.
int runMainWindow(OfficeSuite& suite);
// The same with a pool of suites that read side by side; the files and folders of `open` are
// listed once the window shows, as a drop of them would list them.
int runMainWindow(SuitePool& suites, const QStringList& open = {});

}  // namespace tsl
