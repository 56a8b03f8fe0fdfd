#pragma once

namespace tsl {

class WindowParts;

inline constexpr const char* kOpenSamplesQuestion =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// Records the sample files (beside the program or installed) under "Snapshot" (first start
// only).
void RecordSampleFiles();

// Adds the recorded sample files that still exist and are not listed yet, then offers to
// open the samples folder.
void LoadSampleFiles(WindowParts& form);

// "Load Sample/Example Files".
void PushButton8_Click(WindowParts& form);

// Enables PushButton8 and connects it.
void wireSampleFiles(WindowParts& form);

}  // namespace tsl
