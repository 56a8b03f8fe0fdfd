/*
 * Reads a sheet's contents in two steps: usedAreaOf finds the block from A1 to the last used cell,
 * and readDisplayedBlock fetches a band of its rows as raw cell values, then gives them with the
 * format effects to applyDisplayedText so that formatted cells carry their shown text.
 */
#include "sheets/workbook/SheetBlocks.h"

#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

css::table::CellRangeAddress usedAreaOf(const Reference<css::sheet::XSpreadsheet>& sheet) {
    Reference<css::sheet::XSheetCellRange> first(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW);
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursorByRange(first);
    // Passing true extends the cursor from A1 instead of moving it, so the address spans A1 to the
    // used area's last row and column.
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(true);
    return Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
}

Sequence<Sequence<Any>> readDisplayedBlock(const Reference<css::sheet::XSpreadsheet>& sheet,
                                           sal_Int32 firstRow, sal_Int32 lastRow,
                                           sal_Int32 lastColumn, FormatEffects& effects) {
    Reference<css::sheet::XCellRangeData> range(
        sheet->getCellRangeByPosition(0, firstRow, lastColumn, lastRow), UNO_QUERY_THROW);
    Sequence<Sequence<Any>> rows = range->getDataArray();
    applyDisplayedText(sheet, displayedAreas(sheet, firstRow, lastRow, lastColumn, effects),
                       firstRow, rows);
    return rows;
}

}  // namespace tsl::uno
