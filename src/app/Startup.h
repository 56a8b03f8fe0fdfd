#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace tsl {

// Creates the main window, runs its load sequence and, when the suite is reachable, shows
// it centred and runs the event loop until it is closed. Needs a QApplication. Returns the
// program's exit code; the suite is shut down before returning.
int runMainWindow(OfficeSuite& suite);
// The same with a pool of suites that read side by side; the files and folders of `open` are
// listed once the window shows, as a drop of them would list them.
int runMainWindow(SuitePool& suites, const QStringList& open = {});
// Makes the pool (makePool) and runs the window with it, listing `open`. When the system
// refuses a thread or a process on the way (ulimit -u, -v), one box says so and the program
// ends with 1; the suites made so far are ended by then.
int runMainWindowWith(const std::function<std::unique_ptr<SuitePool>()>& makePool,
                      const QStringList& open = {});

// Before the display is opened: the line to print when this user may start too few more
// threads for the window itself (ulimit -u), whose display connection would otherwise wait
// for events that never come; empty when there is room.
QString windowLimitsProblem();

}  // namespace tsl
