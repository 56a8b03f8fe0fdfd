#pragma once

#include <QString>

namespace tsl {

// Which of this session's limits (ulimit -v, -n, -u) leaves too little for `suites` running
// LibreOffices and this program beside them: the message that says so, empty when none does.
// Below these LibreOffice fails in ways that name no cause (killed at start-up, a library
// that does not load, a file called no spreadsheet), so a run is not begun under them.
QString suiteLimitsProblem(int suites);

// What a suite and this program need at least, measured with LibreOffice 7.4 reading
// workbooks of every kind: address space of a process in kB (ulimit -v; fails at 700000,
// clean at 850000), open files of a process (ulimit -n; fails at 20, clean at 22), and
// processes and threads of the user for `suites` suites (ulimit -u).
inline constexpr long long kSuiteAddressSpaceKB = 1024 * 1024;
inline constexpr long long kSuiteOpenFiles = 64;
int suiteTasksNeeded(int suites);

}  // namespace tsl
