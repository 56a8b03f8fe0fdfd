#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <memory>

namespace tsl {

// Real suites from the bridge loaded at run time, for a program that does not link it: the
// command-line tool, whose calls through a warm service never need LibreOffice's libraries
// and so do not load them at start. The bridge is loaded on the first call, from beside the
// program or from where it is installed, never from a search path.

// The bridge's entry, which it exports under kSuiteMakerSymbol.
using SuiteMaker = std::unique_ptr<OfficeSuite> (*)();
inline constexpr const char* kSuiteMakerSymbol = "tessaloom_suite_maker_v1";
// Where the bridge is, relative to the program's library folder (libFile()).
inline constexpr const char* kSuiteModuleFile = "suite-bridge/libtessaloom_suite_bridge.so";

// A real suite, or, when the bridge cannot be loaded, one whose every connect() fails
// saying why.
std::unique_ptr<OfficeSuite> createModuleSuite();

// That many of them (none started yet).
std::unique_ptr<SuitePool> createModuleSuitePool(int count = suiteCountSetting());

}  // namespace tsl
