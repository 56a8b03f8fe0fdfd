/*
 * Works out which cells of a block read must be replaced by their displayed text, because their
 * number format can add an "@" or change how a text with one shows. formatEffect scans one format
 * code into semicolon sections and two flags; FormatEffects caches that result per format key of
 * one document, so one instance can serve every call for it and each key is read once.
 * displayedAreas asks the sheet for its ranges grouped by distinct cell format and keeps those
 * whose key has an effect; applyDisplayedText then overwrites, in a getDataArray block of the same
 * rows, only the affected cells with the string the cell shows.
 */
#include "sheets/workbook/DisplayedText.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <algorithm>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

// One section of a format code, between semicolons; both flags are set while scanning and read
// afterwards to pick and judge the text section.
struct Section {
    bool textPlaceholder = false;  // an unquoted "@": the cell's own text
    bool shown = false;            // anything else that shows: literals, digits, keywords
};

}  // namespace

FormatEffects FormatEffects::ofDocument(const Reference<css::uno::XInterface>& document) {
    Reference<css::util::XNumberFormatsSupplier> supplier(document, UNO_QUERY);
    return FormatEffects(supplier.is() ? supplier->getNumberFormats()
                                       : Reference<css::util::XNumberFormats>());
}

// Scans the code once, opening a new section at each ";"; addsAt may come from any section, since
// a literal "@" shows whatever the value. Example: 0;-0;0;"x"@ gives four sections, the fourth
// holding both the placeholder and the shown "x", so altersText is true and addsAt false.
FormatEffect formatEffect(const OUString& code) {
    FormatEffect effect;
    std::vector<Section> sections(1);
    const sal_Int32 n = code.getLength();
    for (sal_Int32 i = 0; i < n; ++i) {
        const sal_Unicode c = code[i];
        Section& section = sections.back();
        switch (c) {
            case '"': {  // quoted literal text
                sal_Int32 end = code.indexOf('"', i + 1);
                // An unclosed quote runs to the end of the code; setting i to n then ends the
                // loop.
                if (end < 0) {
                    end = n;
                }
                const OUString literal = code.copy(i + 1, end - i - 1);
                section.shown = section.shown || !literal.isEmpty();
                effect.addsAt = effect.addsAt || literal.indexOf('@') >= 0;
                // Leaves i on the closing quote, so the loop's ++i moves past it.
                i = end;
                break;
            }
            case '\\':  // one escaped character
            case '*':   // fill with the next character
            case '_':   // a blank as wide as the next character
                // A trailing escape, fill or blank with nothing after it counts for nothing. After
                // "_" the next character only sets a width, so it marks the section shown but
                // never adds an "@".
                if (i + 1 < n) {
                    ++i;
                    section.shown = true;
                    effect.addsAt = effect.addsAt || (c != '_' && code[i] == '@');
                }
                break;
            case '[': {  // colour, condition, or [$symbol-locale] whose symbol is shown
                sal_Int32 end = code.indexOf(']', i + 1);
                if (end < 0) {
                    end = n;
                }
                // Only a [$...] bracket shows text: the symbol runs from after "$" to the first
                // "-", the rest being its locale. Example: [$x@y-z] gives the symbol "x@y", so
                // addsAt is set; a colour or condition bracket is skipped whole.
                if (i + 1 < n && code[i + 1] == '$') {
                    OUString symbol = code.copy(i + 2, end - i - 2);
                    const sal_Int32 dash = symbol.indexOf('-');
                    if (dash >= 0) {
                        symbol = symbol.copy(0, dash);
                    }
                    section.shown = section.shown || !symbol.isEmpty();
                    effect.addsAt = effect.addsAt || symbol.indexOf('@') >= 0;
                }
                i = end;
                break;
            }
            case ';':
                sections.emplace_back();
                break;
            case '@':
                section.textPlaceholder = true;
                break;
            default:
                section.shown = true;
                break;
        }
    }
    // The text section is the fourth, or else the one holding the text placeholder; without
    // one a text cell shows as it is.
    const Section* text = nullptr;
    // With four or more sections the fourth is the text section, placeholder or not; otherwise the
    // loop keeps overwriting, so the last section holding "@" wins, as in 0;@ where it is the
    // second.
    if (sections.size() >= 4) {
        text = &sections[3];
    } else {
        for (const Section& s : sections) {
            if (s.textPlaceholder) {
                text = &s;
            }
        }
    }
    // A text section without "@" replaces the cell's text outright; one with "@" alters it only
    // when something else shows beside it, so a bare "@" section yields false, as does having no
    // text section at all.
    effect.altersText = text && (!text->textPlaceholder || text->shown);
    return effect;
}

// Caches every key, failed lookups included, so a key without a readable FormatString maps to the
// empty effect and is never asked for again.
FormatEffect FormatEffects::of(sal_Int32 key) {
    const auto known = known_.find(key);
    if (known != known_.end()) {
        return known->second;
    }
    FormatEffect effect;
    if (formats_.is()) {
        try {
            Reference<css::beans::XPropertySet> format = formats_->getByKey(key);
            OUString code;
            if (format.is() && (format->getPropertyValue("FormatString") >>= code)) {
                effect = formatEffect(code);
            }
        } catch (const css::uno::Exception&) {
            // An unknown key shows as the standard format does.
        }
    }
    known_.emplace(key, effect);
    return effect;
}

// Empty for an inverted or negative range or when the block offers no unique format ranges. Each
// entry of getUniqueCellFormatRanges is one distinct cell format that may cover several
// rectangles; only entries whose key has an effect become areas.
std::vector<DisplayedArea> displayedAreas(const Reference<css::sheet::XSpreadsheet>& sheet,
                                          sal_Int32 firstRow, sal_Int32 lastRow,
                                          sal_Int32 lastColumn, FormatEffects& effects) {
    std::vector<DisplayedArea> areas;
    if (firstRow < 0 || lastRow < firstRow || lastColumn < 0) {
        return areas;
    }
    Reference<css::sheet::XUniqueCellFormatRangesSupplier> supplier(
        sheet->getCellRangeByPosition(0, firstRow, lastColumn, lastRow), UNO_QUERY);
    if (!supplier.is()) {
        return areas;
    }
    // One entry per distinct look: few in an ordinary workbook.
    Reference<css::container::XIndexAccess> looks = supplier->getUniqueCellFormatRanges();
    const sal_Int32 count = looks.is() ? looks->getCount() : 0;
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::sheet::XSheetCellRanges> ranges(looks->getByIndex(i), UNO_QUERY);
        Reference<css::beans::XPropertySet> properties(ranges, UNO_QUERY);
        if (!ranges.is() || !properties.is()) {
            continue;
        }
        sal_Int32 key = 0;
        // A missing NumberFormat leaves key 0, which is then looked up like any other key.
        properties->getPropertyValue("NumberFormat") >>= key;
        const FormatEffect effect = effects.of(key);
        if (!effect.any()) {
            continue;
        }
        // Each rectangle of a look becomes its own area carrying the same effect.
        for (const auto& range : ranges->getRangeAddresses()) {
            areas.push_back(DisplayedArea{range, effect});
        }
    }
    return areas;
}

// Clips each area to the rows the block holds and to each row's length, and fetches the shown
// string for wanted cells one by one. Example: firstRow 100 with 10 rows and an area over rows
// 90..105 visits rows 100..105, at indices 0..5.
void applyDisplayedText(const Reference<css::sheet::XSpreadsheet>& sheet,
                        const std::vector<DisplayedArea>& areas, sal_Int32 firstRow,
                        Sequence<Sequence<Any>>& rows) {
    const sal_Int32 lastRow = firstRow + rows.getLength() - 1;
    for (const DisplayedArea& area : areas) {
        const sal_Int32 top = std::max(firstRow, area.range.StartRow);
        const sal_Int32 bottom = std::min(lastRow, area.range.EndRow);
        for (sal_Int32 r = top; r <= bottom; ++r) {
            Sequence<Any>& row = rows.getArray()[r - firstRow];
            // Block columns start at 0, so c indexes the row directly; clipping to the row's
            // length keeps wide areas inside it.
            const sal_Int32 right = std::min(area.range.EndColumn, row.getLength() - 1);
            for (sal_Int32 c = area.range.StartColumn; c <= right; ++c) {
                Any& value = row.getArray()[c];
                OUString text;
                const bool isText = value >>= text;
                double number = 0;
                // An empty cell is neither text nor number and so is never wanted.
                const bool isNumber = !isText && (value >>= number);
                // An empty cell shows nothing whatever its format.
                const bool wanted = (area.effect.addsAt && (isNumber || !text.isEmpty())) ||
                                    (area.effect.altersText && isText && text.indexOf('@') >= 0);
                // An addsAt cell is fetched for any number or non-empty text; an altersText cell
                // only when its raw text already holds "@".
                if (!wanted) {
                    continue;
                }
                // Throws if the cell has no text interface; the shown string replaces the raw
                // value in place, so a number cell becomes a text in the block.
                Reference<css::text::XText> cell(sheet->getCellByPosition(c, r), UNO_QUERY_THROW);
                value <<= cell->getString();
            }
        }
    }
}

}  // namespace tsl::uno
