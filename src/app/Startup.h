#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

namespace tsl {

// Creates the main window, runs its load sequence and, when the suite is reachable, shows
// it centred and runs the event loop until it is closed. Needs a QApplication. Returns the
// program's exit code; the suite is shut down before returning.
int runMainWindow(OfficeSuite& suite);
// The same with a pool of suites that read side by side.
int runMainWindow(SuitePool& suites);

}  // namespace tsl
