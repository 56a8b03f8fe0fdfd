#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QString>

namespace tsl {

// The start-up check: true when the suite can be started and answers. Never reports.
bool CheckOfficeSuite(OfficeSuite& suite) noexcept;
// The same for every suite of the pool at once, which keeps them running. Suites that do not
// answer leave the pool; true when at least one answered.
bool CheckOfficeSuites(SuitePool& pool) noexcept;

// The start-up check with its reason: empty when the suite can be started and answers,
// otherwise the text to show. A folder of ours that cannot be written is named as such rather
// than passed off as a missing suite. Never reports.
QString officeSuiteStartupProblem(OfficeSuite& suite) noexcept;
// The same for every suite of the pool at once, as CheckOfficeSuites: empty when at least one
// answered, otherwise the first suite's reason.
QString officeSuitesStartupProblem(SuitePool& pool) noexcept;

// "Error -214878392" CR LF CR LF "LibreOffice is required ..." CR LF CR LF "Please email ..."
QString officeSuiteMissingMessage();
// The sentence of it that says what is wrong, for a terminal: no error number, no screenshot.
QString officeSuiteMissingReason();

}  // namespace tsl
