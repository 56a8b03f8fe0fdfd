#pragma once

#include "results/ResultsFile.h"

namespace tsl {

class Form1;

// "Save Results As Text File" (PushButton6) and "Save As Comma Delimited" (PushButton3).
void wireSaveButtons(Form1& form);

// One save: dialog, overwrite question, then the file written in the given layout.
void saveResults(Form1& form, ResultsLayout layout);

}  // namespace tsl
