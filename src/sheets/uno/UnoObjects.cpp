/*
 * Implements the sheet-reading interfaces on top of the suite's UNO API, going from the service
 * manager to a desktop, then a document, then its sheets. Every remote call is wrapped in
 * Session::call. Each object keeps a shared_ptr to the session, so the session lives as long as
 * any object made from it. A document owns the staged copy of its file and releases it when it
 * closes.
 */
#include "sheets/uno/UnoObjects.h"

#include "sheets/FileKind.h"
#include "sheets/StagedFile.h"
#include "sheets/uno/LoadProperties.h"

#include <QFileInfo>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <osl/file.hxx>

#include <limits>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// A cursor started at cell (0,0) and expanded to the end of the used area spans from the first
// cell to the last used one, with zero-based indices. Example: data reaching C10 gives EndRow 9
// and EndColumn 2.
css::table::CellRangeAddress usedAreaOf(const Reference<css::sheet::XSpreadsheet>& sheet) {
    // From the first cell, expanded to the end of the used area.
    Reference<css::table::XCell> first = sheet->getCellByPosition(0, 0);
    Reference<css::sheet::XSheetCellRange> firstRange(first, UNO_QUERY_THROW);
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursorByRange(firstRange);
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(true);
    return Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
}

class UnoSheet final : public Sheet {
public:
    UnoSheet(std::shared_ptr<Session> session, Reference<css::sheet::XSpreadsheet> sheet)
        : session_(std::move(session)), sheet_(std::move(sheet)) {}

    // Each call recomputes the used area with several round trips to the suite; nothing is cached.
    int32_t GetEndRow() override {
        return session_->call([&] { return usedAreaOf(sheet_).EndRow; });
    }

    int16_t GetEndColumn() override {
        const sal_Int32 column = session_->call([&] { return usedAreaOf(sheet_).EndColumn; });
        // The suite reports the column as sal_Int32; any value outside 0..32767 raises an error
        // rather than being truncated.
        if (column > std::numeric_limits<int16_t>::max() || column < 0) {
            throw SuiteError(QStringLiteral("Overflow"));
        }
        return static_cast<int16_t>(column);
    }

    QString name() override {
        return session_->call([&] {
            return toQString(Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName());
        });
    }

    // Reads columns 0..lastColumn of rows firstRow..lastRow with one getDataArray call and
    // flattens them row by row into out. Example: firstRow 2, lastRow 4, lastColumn 1 yields 3
    // rows of width 2, so 6 strings, with cell (r, c) at index (r-2)*2+c. Inverted bounds leave
    // out empty.
    void readBlock(int32_t firstRow, int32_t lastRow, int16_t lastColumn,
                   std::vector<QString>& out) override {
        out.clear();
        if (lastRow < firstRow || lastColumn < 0) {
            return;
        }
        const Sequence<Sequence<Any>> rows = session_->call([&] {
            Reference<css::table::XCellRange> range =
                sheet_->getCellRangeByPosition(0, firstRow, lastColumn, lastRow);
            return Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        });
        const std::size_t width = static_cast<std::size_t>(lastColumn) + 1;
        out.reserve(static_cast<std::size_t>(rows.getLength()) * width);
        for (const Sequence<Any>& row : rows) {
            for (sal_Int32 c = 0; c < static_cast<sal_Int32>(width); ++c) {
                // Text cells (and formulas giving text) come back as strings, numbers as
                // doubles: a number holds no "@", so it stays empty.
                OUString text;
                // Rows shorter than the width are padded with empty strings, so every row
                // contributes exactly width entries.
                if (c < row.getLength()) {
                    row[c] >>= text;
                }
                out.push_back(toQString(text));
            }
        }
    }

    // Costs one round trip per cell, reading rows 0..lastRow and columns 0..lastColumn through
    // each cell's XText. out ends with (lastRow+1)*(lastColumn+1) entries in row order.
    void readCellByCell(int32_t lastRow, int16_t lastColumn, std::vector<QString>& out) {
        out.clear();
        for (int32_t r = 0; r <= lastRow; ++r) {
            for (int32_t c = 0; c <= lastColumn; ++c) {
                out.push_back(session_->call([&] {
                    Reference<css::text::XText> text(sheet_->getCellByPosition(c, r),
                                                     UNO_QUERY_THROW);
                    return toQString(text->getString());
                }));
            }
        }
    }

private:
    std::shared_ptr<Session> session_;
    Reference<css::sheet::XSpreadsheet> sheet_;
};

class UnoDocument final : public Document {
public:
    UnoDocument(std::shared_ptr<Session> session, Reference<css::lang::XComponent> doc,
                std::unique_ptr<StagedFile> staged)
        : session_(std::move(session)), doc_(std::move(doc)), staged_(std::move(staged)) {}

    ~UnoDocument() override {
        // A document left open by a failed run is still discarded.
        try {
            // close() can throw from the suite call, and a destructor must not let that escape.
            close();
        } catch (...) {
        }
    }

    int32_t sheetCount() override {
        return session_->call([&] { return sheets()->getCount(); });
    }

    // The returned sheet shares this document's session. How an index out of range is handled is
    // left to the suite's getByIndex, called inside the session.
    std::unique_ptr<Sheet> sheet(int32_t index) override {
        auto sheet = session_->call([&] {
            return Reference<css::sheet::XSpreadsheet>(sheets()->getByIndex(index),
                                                       UNO_QUERY_THROW);
        });
        return std::make_unique<UnoSheet>(session_, std::move(sheet));
    }

    // The method can be called again safely. doc_ and sheets_ are cleared before anything can
    // fail, so a second call, including the one from the destructor, returns at once, and sheets()
    // then throws.
    void close() override {
        if (!doc_.is()) {
            return;
        }
        Reference<css::lang::XComponent> doc = std::move(doc_);
        doc_.clear();
        sheets_.clear();
        // The copy goes once the suite is done with it, however closing ends.
        const std::unique_ptr<StagedFile> staged = std::move(staged_);
        // When the session is already dead, no call is attempted, but the staged copy is still
        // released as this scope ends.
        if (session_->dead()) {
            return;
        }
        session_->call([&] {
            Reference<css::util::XCloseable> closeable(doc, UNO_QUERY);
            if (closeable.is()) {
                // The argument false means ownership of the document is not handed to another
                // party. Components that cannot be closed are disposed instead.
                closeable->close(false);
            } else {
                doc->dispose();
            }
        });
    }

private:
    // Taken once per document: every call to the suite is a round trip.
    const Reference<css::container::XIndexAccess>& sheets() {
        if (!doc_.is()) {
            throw css::uno::RuntimeException(OUString("The document is closed."));
        }
        if (!sheets_.is()) {
            // UNO_QUERY rather than UNO_QUERY_THROW, so a loaded file that is not a spreadsheet
            // produces its own message.
            Reference<css::sheet::XSpreadsheetDocument> spreadsheet(doc_, UNO_QUERY);
            if (!spreadsheet.is()) {
                throw css::uno::RuntimeException(OUString("The file is not a spreadsheet."));
            }
            sheets_.set(spreadsheet->getSheets(), UNO_QUERY_THROW);
        }
        return sheets_;
    }

    std::shared_ptr<Session> session_;
    Reference<css::lang::XComponent> doc_;
    Reference<css::container::XIndexAccess> sheets_;
    std::unique_ptr<StagedFile> staged_;
};

class UnoDesktop final : public Desktop {
public:
    UnoDesktop(std::shared_ptr<Session> session, Reference<css::frame::XComponentLoader> loader)
        : session_(std::move(session)), loader_(std::move(loader)) {}

    // Refuses unreadable paths first. When the session has a staging folder, the suite is given a
    // copy inside it; otherwise it gets the original path. The document is loaded into a new
    // "_blank" frame with the hidden properties. If loading fails, staged is destroyed while the
    // error unwinds. If loading succeeds, ownership of the copy passes to the document.
    std::unique_ptr<Document> openHidden(const QString& path) override {
        refuseUnreadableFile(path);
        // The suite may read only its own profile: it gets a copy there.
        std::unique_ptr<StagedFile> staged;
        if (!session_->stagingFolder().isEmpty()) {
            staged = std::make_unique<StagedFile>(path, session_->stagingFolder());
        }
        const OUString url = toOUString(fileUrlOf(staged ? staged->path() : path));
        const Sequence<css::beans::PropertyValue> args = hiddenLoadProperties();
        Reference<css::lang::XComponent> doc = session_->call(
            [&] { return loader_->loadComponentFromURL(url, OUString("_blank"), 0, args); });
        if (!doc.is()) {
            // Corrupt, encrypted or not a document the suite reads: no document, at once.
            throw SuiteError(QStringLiteral("The file could not be loaded."));
        }
        return std::make_unique<UnoDocument>(session_, std::move(doc), std::move(staged));
    }

private:
    std::shared_ptr<Session> session_;
    Reference<css::frame::XComponentLoader> loader_;
};

class UnoServiceManager final : public ServiceManager {
public:
    explicit UnoServiceManager(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    std::unique_ptr<Desktop> createDesktop() override {
        // The remote context, the factory and the Desktop instance are all fetched in one session
        // call. A Desktop without XComponentLoader throws.
        auto loader = session_->call([&] {
            const auto& context = session_->remote();
            const auto& factory = session_->serviceManager();
            return Reference<css::frame::XComponentLoader>(
                factory->createInstanceWithContext(OUString("com.sun.star.frame.Desktop"), context),
                UNO_QUERY_THROW);
        });
        return std::make_unique<UnoDesktop>(session_, std::move(loader));
    }

private:
    std::shared_ptr<Session> session_;
};

}  // namespace

std::unique_ptr<ServiceManager> makeServiceManager(std::shared_ptr<Session> session) {
    return std::make_unique<UnoServiceManager>(std::move(session));
}

// Works only on sheets made here. Any other Sheet implementation raises SuiteError instead of
// being read.
void readCellByCell(Sheet& sheet, int32_t lastRow, int16_t lastColumn, std::vector<QString>& out) {
    auto* unoSheet = dynamic_cast<UnoSheet*>(&sheet);
    if (!unoSheet) {
        throw SuiteError(QStringLiteral("Not a sheet of the real suite."));
    }
    unoSheet->readCellByCell(lastRow, lastColumn, out);
}

QString fileUrlOf(const QString& path) {
    // The path is made absolute first, so a relative name such as a.ods is resolved against the
    // current folder before conversion. A failed conversion raises SuiteError naming the original
    // path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(toOUString(absolute), url) !=
        osl::FileBase::E_None) {
        throw SuiteError(QStringLiteral("Not a usable file path: %1").arg(path));
    }
    return toQString(url);
}

}  // namespace tsl::uno
