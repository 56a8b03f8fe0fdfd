#pragma once

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/uno/XInterface.hpp>
#include <rtl/ustring.hxx>

#include <vector>

// Where addresses hide besides the cell texts: link targets, notes, shapes, text boxes, form
// controls, page headers and footers. Found from the sheet's own collections (formatted cells,
// formula cells, annotations, draw page, page style), never by visiting every cell. The same
// on our side of the connection and in our reader inside the suite.
namespace tsl::uno {

// A text found off the cell texts; place is one of reader::Place. row and column are -1
// where it stands in no cell (a header, a shape anchored to the page).
struct DeepText {
    sal_Int32 row = -1;
    sal_Int32 column = -1;
    sal_Int32 place = 0;
    ::rtl::OUString text;
};

// The links and notes of the sheet's cells, in reading order: row by row, left to right,
// and within a cell its links, then its note. Only texts holding "@".
std::vector<DeepText> cellExtrasOf(
    const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet);

// What the sheet holds beside its cells: its shapes in drawing order, then the header and the
// footer of its page style. Only texts holding "@".
std::vector<DeepText> sheetExtrasOf(
    const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet,
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XInterface>& document);

// What of a link target goes to the scanner: the recipients of a mailto: link (its path and
// its to, cc and bcc fields), percent-decoded and set apart by spaces; any other target as it
// is.
::rtl::OUString linkTextOf(const ::rtl::OUString& url);

}  // namespace tsl::uno
