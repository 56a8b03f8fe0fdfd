/*
 * Drives one file through the suite and returns it piece by piece: read resets the per-file state
 * and open loads the model with interaction_ answering the suite; next then has fillChunk walk the
 * sheets, reading row blocks until the byte budget is spent. Kept texts gather in the parallel
 * rows_, columns_, texts_ and places_, flushCells turns them into a record in records_, and answer
 * sends records_ with a state and step_. After the last sheet the model goes to betweenFiles_ to
 * close.
 */
#include "FileReader.h"

#include "sheets/workbook/PackageCheck.h"
#include "sheets/workbook/ReaderProtocol.h"
#include "sheets/workbook/SheetBlocks.h"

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
#include <utility>

namespace tsl::reader {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

// The floor for chunkBytes: 64 << 10 is 65536 bytes, so a zero or negative request still reads
// that much per call.
constexpr sal_Int64 kMinChunkBytes = sal_Int64{64} << 10;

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
    : context_(context),
      loader_(context),
      interaction_(new uno::ReadingInteraction),
      betweenFiles_(context) {}

FileReader::~FileReader() {
    close();
}

void FileReader::close() noexcept {
    uno::closeModel(model_);
    model_.clear();
    sheets_.clear();
    sheet_.clear();
    effects_.reset();
    extras_.clear();
    nextExtra_ = 0;
}

Sequence<Any> FileReader::read(const OUString& url, sal_Int64 chunkBytes, bool deep) {
    close();
    url_ = url;
    chunkBytes_ = std::max(chunkBytes, kMinChunkBytes);
    deep_ = deep;
    interaction_->reset();
    // Chunk state is cleared here rather than in close, because failed closes the model and still
    // has to send records_.
    records_.clear();
    rows_.clear();
    columns_.clear();
    texts_.clear();
    places_.clear();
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
        // Only a failure while step_ still holds the value open sets before loading is described
        // from what the suite said, so a password request or an encryption code outweighs the
        // exception's text; open's empty-message exception for an undetected filter gets the
        // damaged-file text.
        return failed(step_ == 122 ? interaction_->loadFailureDescription(e.Message) : e.Message);
    }
    return next();
}

bool FileReader::open() {
    step_ = 122;
    const uno::ModelLoader::Import import =
        loader_.importFor(url_, loader_.detectFilter(url_, handler()));
    filter_ = import.filter;
    if (filter_.isEmpty()) {
        throw css::uno::RuntimeException(OUString());  // described by what the suite said
    }
    if (!loader_.makesSpreadsheet(filter_)) {
        return false;
    }
    model_ = loader_.load(url_, filter_, handler(), import.options, betweenFiles_.takeFreshModel());
    step_ = 124;
    Reference<css::sheet::XSpreadsheetDocument> document(model_, UNO_QUERY);
    if (!document.is()) {
        throw css::uno::RuntimeException("The file is not a spreadsheet.");
    }
    sheets_.set(document->getSheets(), UNO_QUERY_THROW);
    sheetCount_ = sheets_->getCount();
    effects_ = std::make_unique<uno::FormatEffects>(uno::FormatEffects::ofDocument(model_));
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
    // Closed while the answer goes back: nothing of it is read any more.
    Reference<css::lang::XComponent> done = std::exchange(model_, {});
    close();
    betweenFiles_.afterFile(std::move(done));
    OUString partly = interaction_->partialReadDescription();
    if (partly.isEmpty()) {
        // When the suite reported nothing, damagedPartProblem looks at the file itself; any text
        // from either makes the state kPartly.
        partly = uno::damagedPartProblem(context_, url_, filter_);
    }
    return answer(partly.isEmpty() ? kDone : kPartly, partly);
}

bool FileReader::fillChunk() {
    for (;;) {
        if (!sheet_.is()) {
            // True only once every sheet has been started; a sheet with no used area never sets
            // sheet_, so the loop passes it at once.
            if (sheetIndex_ + 1 >= sheetCount_) {
                return true;
            }
            startSheet(sheetIndex_ + 1);
            continue;
        }
        if (nextRow_ > endRow_) {
            if (deep_) {
                finishSheet(sheet_);
            }
            sheet_.clear();
            continue;
        }
        readBlock();
        // The budget is checked after a whole block, so a chunk can exceed chunkBytes_ by up to
        // one block's kept texts.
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
    const css::table::CellRangeAddress area = uno::usedAreaOf(sheet);
    step_ = 130;
    if (area.EndColumn > 32767) {
        throw css::uno::RuntimeException("Overflow");
    }
    endRow_ = area.EndRow;
    endColumn_ = area.EndColumn;
    flushCells();
    records_.push_back(Any(anys(sal_Int32{kSheetRecord}, index, name)));
    bytes_ += name.getLength() * 2;
    if (deep_) {
        extras_ = uno::cellExtrasOf(sheet);
        nextExtra_ = 0;
    }
    // An empty sheet gives a negative end: its record is sent, with deep its extras too, but
    // sheet_ stays null.
    if (endRow_ < 0 || endColumn_ < 0) {
        if (deep_) {
            finishSheet(sheet);
        }
        return;
    }
    sheet_ = sheet;
    nextRow_ = 0;
    sizer_ = BlockSizer(sal_Int64{endColumn_} + 1);
}

void FileReader::readBlock() {
    step_ = 136;
    const sal_Int64 width = sal_Int64{endColumn_} + 1;
    const sal_Int32 first = nextRow_;
    const auto last =
        static_cast<sal_Int32>(std::min<sal_Int64>(endRow_, first + sizer_.rows() - 1));
    const Sequence<Sequence<Any>> rows =
        uno::readDisplayedBlock(sheet_, first, last, endColumn_, *effects_);
    sal_Int64 blockBytes = 0;
    for (sal_Int32 r = 0; r < rows.getLength(); ++r) {
        const Sequence<Any>& row = rows[r];
        const sal_Int32 rowNumber = first + r;
        // Links and notes go right after their cell's text.
        const bool extrasHere = nextExtra_ < extras_.size() && extras_[nextExtra_].row <= rowNumber;
        for (sal_Int32 c = 0; c < row.getLength() && c < width; ++c) {
            if (extrasHere) {
                keepExtrasUpTo(rowNumber, c - 1);
            }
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
            // Only texts holding @ are kept, and a text equal to the one kept just before is not
            // repeated.
            if (!hasAt || text == lastSent_) {
                continue;
            }
            keep(rowNumber, c, kInCell, text);
        }
        if (extrasHere) {
            keepExtrasUpTo(rowNumber, endColumn_);
        }
    }
    const sal_Int64 rowsRead = sal_Int64{last} - first + 1;
    // cells_ counts every cell of the block, empty ones included: 21 rows of width 5 add 105.
    cells_ += rowsRead * width;
    // sizer_ is told the bytes of every nonempty text read, kept or not, not only those kept.
    sizer_.saw(rowsRead, blockBytes);
    nextRow_ = last + 1;
}

void FileReader::keep(sal_Int32 row, sal_Int32 column, int place, const OUString& text) {
    rows_.push_back(row);
    columns_.push_back(column);
    texts_.push_back(text);
    if (deep_) {
        places_.push_back(place);
    }
    bytes_ += text.getLength() * 2;
    lastSent_ = text;
}

void FileReader::keepExtrasUpTo(sal_Int32 row, sal_Int32 column) {
    while (nextExtra_ < extras_.size() &&
           (extras_[nextExtra_].row < row ||
            (extras_[nextExtra_].row == row && extras_[nextExtra_].column <= column))) {
        const uno::DeepText& extra = extras_[nextExtra_++];
        if (extra.text != lastSent_) {
            keep(extra.row, extra.column, extra.place, extra.text);
        }
    }
}

void FileReader::finishSheet(const Reference<css::sheet::XSpreadsheet>& sheet) {
    step_ = 136;
    // What lies past the used area (a note on an empty cell), then the sheet's own texts.
    keepExtrasUpTo(SAL_MAX_INT32, SAL_MAX_INT32);
    extras_.clear();
    nextExtra_ = 0;
    for (const uno::DeepText& extra : uno::sheetExtrasOf(sheet, model_)) {
        if (extra.text != lastSent_) {
            keep(extra.row, extra.column, extra.place, extra.text);
        }
    }
}

void FileReader::flushCells() {
    if (cells_ == 0 && texts_.empty()) {
        return;
    }
    if (places_.empty()) {
        // The record is the kind, rows, columns, texts and the cell count, and, only when places
        // were kept, the places last.
        records_.push_back(Any(anys(sal_Int32{kCellsRecord}, sequenceOf(rows_),
                                    sequenceOf(columns_), sequenceOf(texts_), cells_)));
    } else {
        records_.push_back(
            Any(anys(sal_Int32{kCellsRecord}, sequenceOf(rows_), sequenceOf(columns_),
                     sequenceOf(texts_), cells_, sequenceOf(places_))));
    }
    rows_.clear();
    columns_.clear();
    texts_.clear();
    places_.clear();
    cells_ = 0;
}

Sequence<Any> FileReader::answer(int state, const OUString& message) {
    // The answer is state, records, step_ and message; records_ and bytes_ are reset so the next
    // chunk's budget starts at zero.
    Sequence<Any> result = anys(sal_Int32{state}, sequenceOf(records_), sal_Int32{step_}, message);
    records_.clear();
    bytes_ = 0;
    return result;
}

Sequence<Any> FileReader::failed(const OUString& message) {
    // Cells gathered before the failure are flushed so they still go out with the failure answer.
    flushCells();
    close();
    return answer(kFailed, message);
}

}  // namespace tsl::reader
