#pragma once

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <rtl/ustring.hxx>

#include <map>
#include <vector>

// A cell's text is what the suite shows for it. Block reads give raw values (a number as a
// double, a text without what its format adds), so the few cells whose number format adds
// text are asked for their displayed text one by one.
namespace tsl::uno {

// What a number format does to the shown text, as far as finding addresses goes.
struct FormatEffect {
    bool addsAt = false;      // its literal text holds "@": any value may show an address
    bool altersText = false;  // it shows a text cell other than as it is
    bool any() const { return addsAt || altersText; }
};

// Reads a format code ("0.00", "@", "\"fnum\"0\"@example.org\"", ...).
FormatEffect formatEffect(const ::rtl::OUString& formatCode);

struct DisplayedArea {
    ::com::sun::star::table::CellRangeAddress range;
    FormatEffect effect;
};

// The number formats of one document, each looked at once.
class FormatEffects {
public:
    explicit FormatEffects(
        ::com::sun::star::uno::Reference<::com::sun::star::util::XNumberFormats> formats)
        : formats_(std::move(formats)) {}
    // Those of a loaded document (none known when it has no number formats).
    static FormatEffects ofDocument(
        const ::com::sun::star::uno::Reference<::com::sun::star::uno::XInterface>& document);
    FormatEffect of(sal_Int32 key);

private:
    ::com::sun::star::uno::Reference<::com::sun::star::util::XNumberFormats> formats_;
    std::map<sal_Int32, FormatEffect> known_;
};

// The parts of rows firstRow..lastRow, columns 0..lastColumn whose format changes what
// they show.
std::vector<DisplayedArea> displayedAreas(
    const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet,
    sal_Int32 firstRow, sal_Int32 lastRow, sal_Int32 lastColumn, FormatEffects& effects);

// Gives the cells of a block (rows from firstRow, columns from 0, as getDataArray returns
// them) that lie in areas their displayed text, where that can differ in an address.
void applyDisplayedText(
    const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet,
    const std::vector<DisplayedArea>& areas, sal_Int32 firstRow,
    ::com::sun::star::uno::Sequence<::com::sun::star::uno::Sequence<::com::sun::star::uno::Any>>&
        rows);

}  // namespace tsl::uno
