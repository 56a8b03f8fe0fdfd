/*
 * Reads every cell of a sheet's top-left block through the suite bridge, one bridge call per cell,
 * into a flat vector; a build without the bridge throws SuiteError instead.
 */
#include "CellByCell.h"

#ifdef TESSALOOM_HAVE_UNO
#include "sheets/bridge/RemoteDocument.h"
#include "sheets/bridge/UnoText.h"

#include <com/sun/star/text/XText.hpp>
#endif

namespace tsl {

void readCellByCell(Sheet& sheet, int32_t lastRow, int16_t lastColumn, std::vector<QString>& out) {
#ifdef TESSALOOM_HAVE_UNO
    using css::uno::Reference;
    const uno::RemoteSheet remote = uno::remoteSheetOf(sheet);
    // out is cleared, then filled row after row: with lastRow 1 and lastColumn 2 it ends with 6
    // strings, cell (r, c) at index r * 3 + c.
    out.clear();
    for (int32_t r = 0; r <= lastRow; ++r) {
        for (int32_t c = 0; c <= lastColumn; ++c) {
            out.push_back(remote.session->call([&] {
                // getCellByPosition takes the column first; UNO_QUERY_THROW throws if the cell
                // gives no XText.
                Reference<css::text::XText> text(remote.sheet->getCellByPosition(c, r),
                                                 css::uno::UNO_QUERY_THROW);
                return uno::toQString(text->getString());
            }));
        }
    }
#else
    (void)sheet;
    (void)lastRow;
    (void)lastColumn;
    (void)out;
    throw SuiteError(QStringLiteral("This build has no office suite support."));
#endif
}

}  // namespace tsl
