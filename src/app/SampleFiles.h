#pragma once

namespace tsl {

// Records the sample files beside the program under "Snapshot" (first start only).
void RecordSampleFiles();

}  // namespace tsl
