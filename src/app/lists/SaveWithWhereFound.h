#pragma once

#include <QString>

namespace tsl {

class WindowParts;

// The results list's "Save with where found…": the results of the last run, as the user left
// them, in the command line's csv or jsonl (by the chosen file type), written atomically.
void saveWithWhereFound(WindowParts& form);

// The format a chosen name and file type give: a name ending in .csv or .jsonl decides,
// otherwise the file type (0 csv, 1 jsonl).
bool savesAsJsonl(const QString& path, int filterIndex);

}  // namespace tsl
