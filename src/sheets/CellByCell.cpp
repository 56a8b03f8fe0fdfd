/*
 * Hands cell-by-cell reading of a sheet to the UNO code in builds that have it; in other builds
 * every call throws SuiteError.
 */
#include "sheets/CellByCell.h"

#ifdef TESSALOOM_HAVE_UNO
#include "sheets/uno/UnoObjects.h"
#endif

namespace tsl {

void readCellByCell(Sheet& sheet, int32_t lastRow, int16_t lastColumn, std::vector<QString>& out) {
#ifdef TESSALOOM_HAVE_UNO
    uno::readCellByCell(sheet, lastRow, lastColumn, out);
#else
    (void)sheet;
    (void)lastRow;
    (void)lastColumn;
    (void)out;
    throw SuiteError(QStringLiteral("This build has no office suite support."));
#endif
}

}  // namespace tsl
