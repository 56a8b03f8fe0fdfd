#pragma once

#include <QString>

#include <cstdint>

namespace tsl {

// Column letters as a spreadsheet shows them: 0 → "A", 25 → "Z", 26 → "AA", 701 → "ZZ".
QString columnLetters(int32_t column);
// A1 notation of a 0-based row and column: (2, 27) → "AB3".
QString cellName(int32_t row, int32_t column);

}  // namespace tsl
