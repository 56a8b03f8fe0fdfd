#include "app/SampleFiles.h"

namespace tsl {

// Nothing recorded yet; the sample loader comes with its own button.
void RecordSampleFiles() {}

}  // namespace tsl
