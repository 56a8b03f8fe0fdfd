#pragma once

// Lets tests make a labelled scanner step fail, so that the error report and the way the
// scan resumes can be checked. Production code never sets it.
namespace tsl::detail {

// Called with a step's line label just before that step runs; throwing fails the step.
using ScannerStepHook = void (*)(int line);
void setScannerStepHook(ScannerStepHook hook);

}  // namespace tsl::detail
