#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <memory>

namespace tsl {

// The real suite: a private, hidden LibreOffice process of our own, reached over UNO.
// Nothing is started until the first connect().
std::unique_ptr<OfficeSuite> createOfficeSuite();

// That many real suites (none started yet).
std::unique_ptr<SuitePool> createSuitePool(int count = suiteCountSetting());

}  // namespace tsl
