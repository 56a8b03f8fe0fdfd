#pragma once

#include "results/ResultsFile.h"

namespace tsl {

class WindowParts;

// "Save Results As Text File" (PushButton6) and "Save As Comma Delimited" (PushButton3).
void wireSaveButtons(WindowParts& form);

// One save: dialog, overwrite question, then the file written in the given layout.
void saveResults(WindowParts& form, ResultsLayout layout);

}  // namespace tsl
