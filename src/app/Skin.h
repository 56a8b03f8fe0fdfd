#pragma once

namespace tsl {

class Form1;

// Gives the window its skin when a skin file lies beside the program (first load step).
void ApplySkin(Form1& form);

}  // namespace tsl
