#include "FileReader.h"

#include "sheets/uno/PackageCheck.h"
#include "sheets/uno/ReaderProtocol.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <algorithm>
#include <exception>

namespace tsl::reader {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

// A block of rows holds at most this many cells, and (once the sheet's first blocks have
// shown how long its texts are) about this much text; the first block is small.
constexpr sal_Int64 kMaxBlockCells = 100000;
constexpr sal_Int64 kBlockTextBytes = sal_Int64{4} << 20;
constexpr sal_Int64 kFirstBlockCells = 512;
constexpr sal_Int64 kMinChunkBytes = sal_Int64{64} << 10;

css::table::CellRangeAddress usedAreaOf(const Reference<css::sheet::XSpreadsheet>& sheet) {
    // From the first cell, expanded to the end of the used area.
    Reference<css::sheet::XSheetCellRange> first(sheet->getCellByPosition(0, 0), UNO_QUERY_THROW);
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursorByRange(first);
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(true);
    return Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
}

template <class... T>
Sequence<Any> anys(const T&... values) {
    const Any items[] = {Any(values)...};
    return Sequence<Any>(items, sizeof...(values));
}

template <class T>
Any sequenceOf(const std::vector<T>& items) {
    return Any(Sequence<T>(items.data(), static_cast<sal_Int32>(items.size())));
}

}  // namespace

FileReader::FileReader(Reference<css::uno::XComponentContext> context)
    : context_(context), loader_(context), interaction_(new uno::ReadingInteraction) {}

FileReader::~FileReader() {
    close();
}

void FileReader::close() noexcept {
    uno::closeModel(model_);
    model_.clear();
    sheets_.clear();
    sheet_.clear();
    effects_.reset();
}

Sequence<Any> FileReader::read(const OUString& url, sal_Int64 chunkBytes) {
    close();
    url_ = url;
    chunkBytes_ = std::max(chunkBytes, kMinChunkBytes);
    interaction_->reset();
    records_.clear();
    rows_.clear();
    columns_.clear();
    texts_.clear();
    cells_ = 0;
    bytes_ = 0;
    lastSent_ = OUString();
    lastSeen_ = OUString();
    lastSeenHasAt_ = false;
    sheetIndex_ = -1;
    try {
        if (!open()) {
            return answer(kNotHandled);
        }
    } catch (const css::uno::Exception& e) {
        return failed(step_ == 122 ? interaction_->loadFailureDescription(e.Message) : e.Message);
    }
    return next();
}

bool FileReader::open() {
    step_ = 122;
    filter_ = loader_.detectFilter(url_, handler());
    if (filter_.isEmpty()) {
        throw css::uno::RuntimeException(OUString());  // described by what the suite said
    }
    if (!loader_.makesSpreadsheet(filter_)) {
        return false;
    }
    model_ = loader_.load(url_, filter_, handler());
    step_ = 124;
    Reference<css::sheet::XSpreadsheetDocument> document(model_, UNO_QUERY);
    if (!document.is()) {
        throw css::uno::RuntimeException("The file is not a spreadsheet.");
    }
    sheets_.set(document->getSheets(), UNO_QUERY_THROW);
    sheetCount_ = sheets_->getCount();
    Reference<css::util::XNumberFormatsSupplier> formats(model_, UNO_QUERY);
    effects_ = std::make_unique<uno::FormatEffects>(
        formats.is() ? formats->getNumberFormats() : Reference<css::util::XNumberFormats>());
    return true;
}

Sequence<Any> FileReader::next() {
    if (!model_.is()) {
        step_ = 136;
        return failed("No file is being read.");
    }
    try {
        const bool done = fillChunk();
        flushCells();
        if (!done) {
            return answer(kMore);
        }
    } catch (const css::uno::Exception& e) {
        return failed(e.Message);
    } catch (const std::exception& e) {
        return failed(OUString::createFromAscii(e.what()));
    }
    step_ = 156;
    close();
    OUString partly = interaction_->partialReadDescription();
    if (partly.isEmpty() && uno::quietOnDamagedParts(filter_)) {
        const OUString part = uno::damagedXmlPart(context_, url_);
        if (!part.isEmpty()) {
            partly = "The office suite could read the file only in part: " + part + ".";
        }
    }
    return answer(partly.isEmpty() ? kDone : kPartly, partly);
}

bool FileReader::fillChunk() {
    for (;;) {
        if (!sheet_.is()) {
            if (sheetIndex_ + 1 >= sheetCount_) {
                return true;
            }
            startSheet(sheetIndex_ + 1);
            continue;
        }
        if (nextRow_ > endRow_) {
            sheet_.clear();
            continue;
        }
        readBlock();
        if (bytes_ >= chunkBytes_) {
            return false;
        }
    }
}

void FileReader::startSheet(sal_Int32 index) {
    step_ = 126;
    sheetIndex_ = index;
    Reference<css::sheet::XSpreadsheet> sheet(sheets_->getByIndex(index), UNO_QUERY_THROW);
    const OUString name = Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName();
    step_ = 128;
    const css::table::CellRangeAddress area = usedAreaOf(sheet);
    step_ = 130;
    if (area.EndColumn > 32767) {
        throw css::uno::RuntimeException("Overflow");
    }
    endRow_ = area.EndRow;
    endColumn_ = area.EndColumn;
    flushCells();
    records_.push_back(Any(anys(sal_Int32{kSheetRecord}, index, name)));
    bytes_ += name.getLength() * 2;
    if (endRow_ < 0 || endColumn_ < 0) {
        return;
    }
    sheet_ = sheet;
    nextRow_ = 0;
    const sal_Int64 width = sal_Int64{endColumn_} + 1;
    blockRows_ = std::clamp<sal_Int64>(kFirstBlockCells / width, 1,
                                       std::max<sal_Int64>(1, kMaxBlockCells / width));
}

void FileReader::readBlock() {
    step_ = 136;
    const sal_Int64 width = sal_Int64{endColumn_} + 1;
    const sal_Int32 first = nextRow_;
    const auto last = static_cast<sal_Int32>(std::min<sal_Int64>(endRow_, first + blockRows_ - 1));
    Reference<css::sheet::XCellRangeData> range(
        sheet_->getCellRangeByPosition(0, first, endColumn_, last), UNO_QUERY_THROW);
    Sequence<Sequence<Any>> rows = range->getDataArray();
    // Where a number format adds text, the cell's text is what the suite shows.
    const auto areas = uno::displayedAreas(sheet_, first, last, endColumn_, *effects_);
    if (!areas.empty()) {
        uno::applyDisplayedText(sheet_, areas, first, rows);
    }
    sal_Int64 blockBytes = 0;
    for (sal_Int32 r = 0; r < rows.getLength(); ++r) {
        const Sequence<Any>& row = rows[r];
        for (sal_Int32 c = 0; c < row.getLength() && c < width; ++c) {
            OUString text;
            if (!(row[c] >>= text) || text.isEmpty()) {
                continue;
            }
            blockBytes += text.getLength() * 2;
            // The same shared string over and over is looked at once.
            const bool hasAt =
                text.pData == lastSeen_.pData ? lastSeenHasAt_ : text.indexOf('@') >= 0;
            lastSeen_ = text;
            lastSeenHasAt_ = hasAt;
            if (!hasAt || text == lastSent_) {
                continue;
            }
            rows_.push_back(first + r);
            columns_.push_back(c);
            texts_.push_back(text);
            bytes_ += text.getLength() * 2;
            lastSent_ = text;
        }
    }
    const sal_Int64 rowsRead = sal_Int64{last} - first + 1;
    cells_ += rowsRead * width;
    const sal_Int64 maxRows = std::max<sal_Int64>(1, kMaxBlockCells / width);
    if (blockBytes > kBlockTextBytes) {
        blockRows_ = std::max<sal_Int64>(1, rowsRead * kBlockTextBytes / blockBytes);
    } else if (blockBytes * 2 <= kBlockTextBytes) {
        blockRows_ = std::min(maxRows, blockRows_ * 2);
    }
    nextRow_ = last + 1;
}

void FileReader::flushCells() {
    if (cells_ == 0 && texts_.empty()) {
        return;
    }
    records_.push_back(Any(anys(sal_Int32{kCellsRecord}, sequenceOf(rows_), sequenceOf(columns_),
                                sequenceOf(texts_), cells_)));
    rows_.clear();
    columns_.clear();
    texts_.clear();
    cells_ = 0;
}

Sequence<Any> FileReader::answer(int state, const OUString& message) {
    Sequence<Any> result = anys(sal_Int32{state}, sequenceOf(records_), sal_Int32{step_}, message);
    records_.clear();
    bytes_ = 0;
    return result;
}

Sequence<Any> FileReader::failed(const OUString& message) {
    flushCells();
    close();
    return answer(kFailed, message);
}

}  // namespace tsl::reader
