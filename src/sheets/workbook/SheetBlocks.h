#pragma once

#include "sheets/workbook/DisplayedText.h"

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

// Reading a sheet in blocks of rows, the same on our side of the connection and in our reader
// inside the suite. Needs only the suite's own libraries.
namespace tsl::uno {

// The sheet's used area: from A1, expanded to the end of what is used.
::com::sun::star::table::CellRangeAddress usedAreaOf(
    const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet);

// Rows firstRow..lastRow, columns 0..lastColumn, as getDataArray gives them, except that cells
// whose number format adds text come with the text the suite shows for them.
::com::sun::star::uno::Sequence<::com::sun::star::uno::Sequence<::com::sun::star::uno::Any>>
readDisplayedBlock(
    const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet,
    sal_Int32 firstRow, sal_Int32 lastRow, sal_Int32 lastColumn, FormatEffects& effects);

}  // namespace tsl::uno
