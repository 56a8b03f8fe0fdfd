#include "app/Skin.h"

namespace tsl {

// No skin support yet: the window keeps its designed look.
void ApplySkin(Form1& /*form*/) {}

}  // namespace tsl
