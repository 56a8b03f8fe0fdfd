/*
 * Collects the texts of a sheet that hold an '@' from places other than its cell values:
 * text-field links, HYPERLINK formulas and notes per cell (cellExtrasOf), and shapes, form
 * controls, headers and footers per sheet (sheetExtrasOf). Every collector appends through add,
 * which drops texts without '@'. Each part runs under tolerantly, so a UNO error loses only that
 * part while a disposed document still ends the read. Link targets pass through linkTextOf, which
 * keeps only the recipients of a mailto: URL.
 */
#include "sheets/workbook/DeepContent.h"

#include "sheets/workbook/ReaderProtocol.h"

#include <com/sun/star/awt/XControlModel.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XControlShape.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <rtl/uri.hxx>
#include <rtl/ustrbuf.hxx>

#include <algorithm>
#include <tuple>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

// Row and column are -1 for texts tied to no cell, such as headers, footers and shapes without a
// cell anchor; an empty text never passes the '@' test.
void add(std::vector<DeepText>& out, sal_Int32 row, sal_Int32 column, int place,
         const OUString& text) {
    if (text.indexOf('@') >= 0) {
        out.push_back(DeepText{row, column, place, text});
    }
}

// Gives an empty string when the set is null, lacks the property, or holds a non-string value (>>=
// then leaves value untouched); add drops that empty result.
OUString stringProperty(const Reference<css::beans::XPropertySet>& properties, const char* name) {
    OUString value;
    const OUString key = OUString::createFromAscii(name);
    if (properties.is() && properties->getPropertySetInfo()->hasPropertyByName(key)) {
        properties->getPropertyValue(key) >>= value;
    }
    return value;
}

// Text fields (links) in the cells whose text is formatted: a link makes a cell's text so.
void addFieldLinks(const Reference<css::sheet::XCellRangesQuery>& query,
                   std::vector<DeepText>& out) {
    const Reference<css::sheet::XSheetCellRanges> formatted =
        query->queryContentCells(css::sheet::CellFlags::FORMATTED);
    // Without formatted cells no cell can hold a field, so the enumeration is skipped.
    if (!formatted.is() || formatted->getCount() == 0) {
        return;
    }
    const Reference<css::container::XEnumeration> cells =
        formatted->getCells()->createEnumeration();
    while (cells->hasMoreElements()) {
        // Cells that cannot give their address or their fields are skipped, not failed.
        const Reference<css::sheet::XCellAddressable> cell(cells->nextElement(), UNO_QUERY);
        const Reference<css::text::XTextFieldsSupplier> supplier(cell, UNO_QUERY);
        if (!cell.is() || !supplier.is()) {
            continue;
        }
        const css::table::CellAddress at = cell->getCellAddress();
        const Reference<css::container::XEnumeration> fields =
            supplier->getTextFields()->createEnumeration();
        while (fields->hasMoreElements()) {
            const Reference<css::beans::XPropertySet> field(fields->nextElement(), UNO_QUERY);
            add(out, at.Row, at.Column, reader::kInLink, linkTextOf(stringProperty(field, "URL")));
        }
    }
}

// A formula whose link the suite has not worked out: the formula, each mailto: literal in it
// given as its recipients, so that a subject or a body is not read there either.
OUString formulaLinkText(const OUString& formula) {
    ::rtl::OUStringBuffer text;
    sal_Int32 from = 0;
    for (;;) {
        const sal_Int32 open = formula.indexOf('"', from);
        const sal_Int32 close = open < 0 ? -1 : formula.indexOf('"', open + 1);
        if (close < 0) {
            break;
        }
        const OUString literal = formula.copy(open + 1, close - open - 1);
        // Copies the text between the previous literal and this one, including the opening quote.
        text.append(formula.copy(from, open + 1 - from));
        text.append(literal.startsWithIgnoreAsciiCase("mailto:") ? linkTextOf(literal) : literal);
        text.append('"');
        from = close + 1;
    }
    text.append(formula.copy(from));
    return text.makeStringAndClear();
}

// Cells whose formula makes a link (HYPERLINK): its target, or the formula when the suite
// has not worked it out.
void addFormulaLinks(const Reference<css::sheet::XSpreadsheet>& sheet,
                     const Reference<css::sheet::XCellRangesQuery>& query,
                     std::vector<DeepText>& out) {
    const Reference<css::sheet::XSheetCellRanges> formulas =
        query->queryContentCells(css::sheet::CellFlags::FORMULA);
    if (!formulas.is() || formulas->getCount() == 0) {
        return;
    }
    // Each range of formula cells is read in one call as an array, not cell by cell.
    for (const css::table::CellRangeAddress& range : formulas->getRangeAddresses()) {
        const Reference<css::sheet::XCellRangeFormula> cells(
            sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn,
                                          range.EndRow),
            UNO_QUERY_THROW);
        const Sequence<Sequence<OUString>> rows = cells->getFormulaArray();
        for (sal_Int32 r = 0; r < rows.getLength(); ++r) {
            for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                const OUString& formula = rows[r][c];
                // A quick filter: the formula must hold an '@' and mention HYPERLINK in any letter
                // case.
                if (formula.indexOf('@') < 0 ||
                    formula.toAsciiUpperCase().indexOf("HYPERLINK") < 0) {
                    continue;
                }
                // Array indices count from the range's first cell.
                const sal_Int32 row = range.StartRow + r;
                const sal_Int32 column = range.StartColumn + c;
                const Reference<css::beans::XPropertySet> cell(
                    sheet->getCellByPosition(column, row), UNO_QUERY);
                // The cell's own link target; empty when the suite has not worked it out, and then
                // the formula itself is reported.
                const OUString target = stringProperty(cell, "Hyperlink");
                add(out, row, column, reader::kInLink,
                    target.isEmpty() ? formulaLinkText(formula) : linkTextOf(target));
            }
        }
    }
}

// Each note is placed at the cell it belongs to; a note that is not a text range is skipped.
void addNotes(const Reference<css::sheet::XSpreadsheet>& sheet, std::vector<DeepText>& out) {
    const Reference<css::sheet::XSheetAnnotationsSupplier> supplier(sheet, UNO_QUERY);
    if (!supplier.is()) {
        return;
    }
    const Reference<css::container::XIndexAccess> notes(supplier->getAnnotations(), UNO_QUERY);
    const sal_Int32 count = notes.is() ? notes->getCount() : 0;
    for (sal_Int32 i = 0; i < count; ++i) {
        const Reference<css::sheet::XSheetAnnotation> note(notes->getByIndex(i), UNO_QUERY);
        const Reference<css::text::XTextRange> text(note, UNO_QUERY);
        if (note.is() && text.is()) {
            const css::table::CellAddress at = note->getPosition();
            add(out, at.Row, at.Column, reader::kInNote, text->getString());
        }
    }
}

// A shape's texts: what it shows, a form control's label and text, and where it links to.
void addShape(const Reference<css::drawing::XShape>& shape, sal_Int32 row, sal_Int32 column,
              std::vector<DeepText>& out) {
    // A group is read member by member, each member taking the group's anchor cell; the group
    // itself gives no text or link.
    const Reference<css::drawing::XShapes> group(shape, UNO_QUERY);
    if (group.is()) {
        for (sal_Int32 i = 0; i < group->getCount(); ++i) {
            addShape(Reference<css::drawing::XShape>(group->getByIndex(i), UNO_QUERY), row, column,
                     out);
        }
        return;
    }
    // An element that is not a shape queries to null here and is skipped.
    if (!shape.is()) {
        return;
    }
    const Reference<css::text::XText> text(shape, UNO_QUERY);
    if (text.is()) {
        add(out, row, column, reader::kInShape, text->getString());
    }
    // The control's model gives Label, Text and TargetURL; any it lacks come back empty and add
    // drops them.
    const Reference<css::drawing::XControlShape> control(shape, UNO_QUERY);
    if (control.is()) {
        const Reference<css::beans::XPropertySet> model(control->getControl(), UNO_QUERY);
        add(out, row, column, reader::kInShape, stringProperty(model, "Label"));
        add(out, row, column, reader::kInShape, stringProperty(model, "Text"));
        add(out, row, column, reader::kInShape, linkTextOf(stringProperty(model, "TargetURL")));
    }
    const Reference<css::beans::XPropertySet> properties(shape, UNO_QUERY);
    // A shape's own Hyperlink property, read whether or not it shows text or is a control.
    add(out, row, column, reader::kInShape, linkTextOf(stringProperty(properties, "Hyperlink")));
}

void addShapes(const Reference<css::sheet::XSpreadsheet>& sheet, std::vector<DeepText>& out) {
    const Reference<css::drawing::XDrawPageSupplier> supplier(sheet, UNO_QUERY);
    if (!supplier.is()) {
        return;
    }
    // A sheet has this one page; the newer interface is for documents with many.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const Reference<css::container::XIndexAccess> page(supplier->getDrawPage(), UNO_QUERY);
#pragma GCC diagnostic pop
    const sal_Int32 count = page.is() ? page->getCount() : 0;
    for (sal_Int32 i = 0; i < count; ++i) {
        const Reference<css::drawing::XShape> shape(page->getByIndex(i), UNO_QUERY);
        const Reference<css::beans::XPropertySet> properties(shape, UNO_QUERY);
        // Stays -1 when the shape has no Anchor property or is anchored to something other than a
        // cell.
        sal_Int32 row = -1;
        sal_Int32 column = -1;
        if (properties.is() &&
            properties->getPropertySetInfo()->hasPropertyByName(OUString("Anchor"))) {
            const Reference<css::sheet::XCellAddressable> cell(
                properties->getPropertyValue(OUString("Anchor")), UNO_QUERY);
            if (cell.is()) {
                const css::table::CellAddress at = cell->getCellAddress();
                row = at.Row;
                column = at.Column;
            }
        }
        addShape(shape, row, column, out);
    }
}

// Returns otherwise when the style lacks the property or holds a non-boolean value; the caller has
// already checked that style is not null.
bool booleanProperty(const Reference<css::beans::XPropertySet>& style, const OUString& name,
                     bool otherwise) {
    bool value = otherwise;
    if (style->getPropertySetInfo()->hasPropertyByName(name)) {
        style->getPropertyValue(name) >>= value;
    }
    return value;
}

// One of header and footer ("Header", "Footer"): left, centre and right of right pages, of
// left pages where they differ, of the first page where it differs.
void addPageTexts(const Reference<css::beans::XPropertySet>& style, const OUString& which,
                  int place, std::vector<DeepText>& out) {
    // A header or footer that is switched off gives nothing, whatever content it keeps.
    if (!booleanProperty(style, which + "IsOn", false)) {
        return;
    }
    // The right-page content is always read. IsShared and FirstIsShared default to true, so a
    // style lacking them gives this one content. Example: header on, HeaderIsShared false,
    // FirstIsShared true gives right and left contents, six texts in all.
    std::vector<OUString> contents{"RightPage" + which + "Content"};
    if (!booleanProperty(style, which + "IsShared", true)) {
        contents.push_back("LeftPage" + which + "Content");
    }
    if (!booleanProperty(style, OUString("FirstIsShared"), true)) {
        contents.push_back("FirstPage" + which + "Content");
    }
    for (const OUString& name : contents) {
        if (!style->getPropertySetInfo()->hasPropertyByName(name)) {
            continue;
        }
        const Reference<css::sheet::XHeaderFooterContent> content(style->getPropertyValue(name),
                                                                  UNO_QUERY);
        if (!content.is()) {
            continue;
        }
        for (const Reference<css::text::XText>& part :
             {content->getLeftText(), content->getCenterText(), content->getRightText()}) {
            if (part.is()) {
                // Page texts belong to no cell, hence -1 for row and column.
                add(out, -1, -1, place, part->getString());
            }
        }
    }
}

void addHeaderAndFooter(const Reference<css::sheet::XSpreadsheet>& sheet,
                        const Reference<css::uno::XInterface>& document,
                        std::vector<DeepText>& out) {
    const Reference<css::style::XStyleFamiliesSupplier> families(document, UNO_QUERY);
    // Without a page-style name there is no style to look up, and nothing is read.
    const OUString name =
        stringProperty(Reference<css::beans::XPropertySet>(sheet, UNO_QUERY), "PageStyle");
    if (!families.is() || name.isEmpty()) {
        return;
    }
    const Reference<css::container::XNameAccess> pageStyles(
        families->getStyleFamilies()->getByName(OUString("PageStyles")), UNO_QUERY);
    if (!pageStyles.is() || !pageStyles->hasByName(name)) {
        return;
    }
    const Reference<css::beans::XPropertySet> style(pageStyles->getByName(name), UNO_QUERY);
    if (!style.is()) {
        return;
    }
    addPageTexts(style, OUString("Header"), reader::kInHeader, out);
    addPageTexts(style, OUString("Footer"), reader::kInFooter, out);
}

// A part that the suite cannot give (an odd shape, a broken style) costs only that part.
template <class F>
void tolerantly(F&& f) {
    // A disposed object means the document or connection is gone, so later parts would fail too;
    // that is passed on. Other UNO errors are swallowed, and what the part already added to out
    // stays. Exceptions outside UNO propagate.
    try {
        f();
    } catch (const css::lang::DisposedException&) {
        throw;
    } catch (const css::uno::Exception&) {
    }
}

}  // namespace

// Links need the ranges query, but notes are read even when the sheet does not offer it.
std::vector<DeepText> cellExtrasOf(const Reference<css::sheet::XSpreadsheet>& sheet) {
    std::vector<DeepText> out;
    const Reference<css::sheet::XCellRangesQuery> query(sheet, UNO_QUERY);
    if (query.is()) {
        tolerantly([&] { addFieldLinks(query, out); });
        tolerantly([&] { addFormulaLinks(sheet, query, out); });
    }
    tolerantly([&] { addNotes(sheet, out); });
    // The collections come in no useful order: reading order, links before the note.
    std::stable_sort(out.begin(), out.end(), [](const DeepText& a, const DeepText& b) {
        // The sort is stable, so texts with equal row, column and place keep their collection
        // order: field links before formula links.
        return std::tie(a.row, a.column, a.place) < std::tie(b.row, b.column, b.place);
    });
    return out;
}

// Unlike cellExtrasOf this does not sort: shape texts come first, then headers and footers.
std::vector<DeepText> sheetExtrasOf(const Reference<css::sheet::XSpreadsheet>& sheet,
                                    const Reference<css::uno::XInterface>& document) {
    std::vector<DeepText> out;
    // Asking a sheet for its draw page makes one, and the drawing layer with it, in a
    // document that has none: costly, and never needed there.
    bool drawings = true;
    // drawings stays true when the property is missing or cannot be read, so shapes are still
    // looked for.
    tolerantly([&] {
        const Reference<css::beans::XPropertySet> properties(document, UNO_QUERY);
        if (properties.is() &&
            properties->getPropertySetInfo()->hasPropertyByName(OUString("HasDrawPages"))) {
            properties->getPropertyValue(OUString("HasDrawPages")) >>= drawings;
        }
    });
    if (drawings) {
        tolerantly([&] { addShapes(sheet, out); });
    }
    tolerantly([&] { addHeaderAndFooter(sheet, document, out); });
    return out;
}

OUString linkTextOf(const OUString& url) {
    if (!url.startsWithIgnoreAsciiCase("mailto:")) {
        return url;
    }
    // Falls back to the raw part when decoding yields nothing, as for an empty part.
    const auto decoded = [](const OUString& part) {
        const OUString text =
            ::rtl::Uri::decode(part, rtl_UriDecodeWithCharset, RTL_TEXTENCODING_UTF8);
        return text.isEmpty() ? part : text;
    };
    // The recipients: the path, then the to, cc and bcc fields in their order; the subject,
    // the body and any other field are not addresses to us.
    const OUString rest = url.copy(7);
    // Without a query the whole decoded path is the recipient list.
    const sal_Int32 query = rest.indexOf('?');
    if (query < 0) {
        return decoded(rest);
    }
    ::rtl::OUStringBuffer text(decoded(rest.copy(0, query)));
    const OUString fields = rest.copy(query + 1);
    sal_Int32 next = 0;
    do {
        // getToken advances next and sets it to -1 after the last token, so the loop runs at least
        // once and stops after the final field.
        const OUString field = fields.getToken(0, '&', next);
        const sal_Int32 equals = field.indexOf('=');
        // A field without '=' is skipped; continue goes to the loop condition, and next has
        // already advanced.
        if (equals < 0) {
            continue;
        }
        const OUString name = decoded(field.copy(0, equals));
        if (name.equalsIgnoreAsciiCase("to") || name.equalsIgnoreAsciiCase("cc") ||
            name.equalsIgnoreAsciiCase("bcc")) {
            text.append(' ');
            text.append(decoded(field.copy(equals + 1)));
        }
    } while (next >= 0);
    return text.makeStringAndClear();
}

}  // namespace tsl::uno
