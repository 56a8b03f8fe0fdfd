#pragma once

#include "sheets/OfficeSuite.h"

#include <QString>

#include <vector>

namespace tsl {

// Reads A1 to (lastRow, lastColumn) of a real suite's sheet one cell per call
// (getCellByPosition + getString). Only for measuring against block reading: it costs a
// round trip to the suite per cell.
void readCellByCell(Sheet& sheet, int32_t lastRow, int16_t lastColumn, std::vector<QString>& out);

}  // namespace tsl
