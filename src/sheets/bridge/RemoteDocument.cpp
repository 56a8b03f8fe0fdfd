/*
 * Implements the service manager, desktop, document and sheet interfaces over a live session, with
 * every suite access wrapped in session->call. UnoDesktop stages the user's file, has the suite
 * pick an import filter, and then loads a UnoDocument or returns a NotASpreadsheet. UnoDocument
 * caches its sheet container and one FormatEffects that all of its UnoSheets share, and the sheets
 * fetch used areas, displayed blocks and extra texts one round trip at a time. suiteInputFor
 * chooses between copying the file into the staging folder, within the session's time and memory
 * bounds, and giving the suite the path itself.
 */
#include "sheets/bridge/RemoteDocument.h"

#include "common/FileNames.h"
#include "sheets/FileKind.h"
#include "sheets/HeldFile.h"
#include "sheets/UserFileWork.h"
#include "sheets/bridge/WirePlace.h"
#include "sheets/process/StagedFile.h"
#include "sheets/workbook/DeepContent.h"
#include "sheets/workbook/DisplayedText.h"
#include "sheets/workbook/ModelLoading.h"
#include "sheets/workbook/PackageCheck.h"
#include "sheets/workbook/ReadingInteraction.h"
#include "sheets/workbook/SheetBlocks.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <rtl/ref.hxx>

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
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <chrono>
#include <limits>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Keeps row and column as they are and converts the text and the wire place code.
std::vector<CellText> toCellTexts(const std::vector<DeepText>& texts) {
    std::vector<CellText> out;
    out.reserve(texts.size());
    for (const DeepText& t : texts) {
        out.push_back(CellText{t.row, t.column, toQString(t.text), placeFromWire(t.place)});
    }
    return out;
}

// Shares its document's session and FormatEffects; the staged copy is kept only to map sheet
// names.
class UnoSheet final : public Sheet {
public:
    UnoSheet(std::shared_ptr<Session> session, Reference<css::sheet::XSpreadsheet> sheet,
             std::shared_ptr<FormatEffects> effects, Reference<css::uno::XInterface> document,
             int32_t index, std::shared_ptr<const StagedFile> staged)
        : session_(std::move(session)),
          sheet_(std::move(sheet)),
          effects_(std::move(effects)),
          document_(std::move(document)),
          index_(index),
          staged_(std::move(staged)) {}

    // Call by call across the connection: what our reader inside the suite does in one.
    std::vector<CellText> cellExtras() override {
        return toCellTexts(session_->call([&] { return cellExtrasOf(sheet_); }));
    }
    std::vector<CellText> sheetExtras() override {
        return toCellTexts(session_->call([&] { return sheetExtrasOf(sheet_, document_); }));
    }

    // Each end query asks for the used area again, a round trip of its own.
    int32_t GetEndRow() override {
        return session_->call([&] { return usedAreaOf(sheet_).EndRow; });
    }

    int16_t GetEndColumn() override {
        const sal_Int32 column = session_->call([&] { return usedAreaOf(sheet_).EndColumn; });
        // For example, an end column of 40000 exceeds 32767 and throws instead of wrapping to a
        // negative value.
        if (column > std::numeric_limits<int16_t>::max() || column < 0) {
            throw SuiteError(QStringLiteral("Overflow"));
        }
        return static_cast<int16_t>(column);
    }

    QString name() override {
        const QString name = session_->call([&] {
            return toQString(Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName());
        });
        // With a staged copy, sheetName(index, name) gives a sheet named after the copy the user's
        // file's name.
        return staged_ ? staged_->sheetName(index_, name) : name;
    }

    void readBlock(int32_t firstRow, int32_t lastRow, int16_t lastColumn,
                   std::vector<QString>& out) override {
        out.clear();
        // An empty row range or a negative column leaves out empty without calling the suite.
        if (lastRow < firstRow || lastColumn < 0) {
            return;
        }
        const Sequence<Sequence<Any>> rows = session_->call(
            [&] { return readDisplayedBlock(sheet_, firstRow, lastRow, lastColumn, *effects_); });
        // With lastColumn 3 each row gives 4 entries, padded with empty strings when the suite
        // sent fewer, so out holds rows times width entries, row by row.
        const std::size_t width = static_cast<std::size_t>(lastColumn) + 1;
        out.reserve(static_cast<std::size_t>(rows.getLength()) * width);
        for (const Sequence<Any>& row : rows) {
            for (sal_Int32 c = 0; c < static_cast<sal_Int32>(width); ++c) {
                // Text cells (and formulas giving text) come back as strings, numbers as
                // doubles: a number holds no "@", so it stays empty.
                OUString text;
                if (c < row.getLength()) {
                    // A non-string value, such as a number, fails the extraction and leaves text
                    // empty.
                    row[c] >>= text;
                }
                out.push_back(toQString(text));
            }
        }
    }

    // Used by remoteSheetOf to expose the suite's own sheet object.
    RemoteSheet remote() const { return {session_, sheet_}; }

private:
    std::shared_ptr<Session> session_;
    Reference<css::sheet::XSpreadsheet> sheet_;
    std::shared_ptr<FormatEffects> effects_;
    Reference<css::uno::XInterface> document_;
    int32_t index_;
    std::shared_ptr<const StagedFile> staged_;  // the copy loaded, for its sheet's name
};

// What a document was loaded from, and what the suite said while loading it.
struct LoadedFrom {
    OUString url;
    OUString filter;
    ::rtl::Reference<ReadingInteraction> interaction;
    // The copy the suite read, kept until the document is gone (its check reads it again).
    std::shared_ptr<StagedFile> staged;
};

class UnoDocument final : public Document {
public:
    UnoDocument(std::shared_ptr<Session> session, Reference<css::lang::XComponent> doc,
                LoadedFrom from)
        : session_(std::move(session)), doc_(std::move(doc)), from_(std::move(from)) {}

    ~UnoDocument() override {
        // A document left open by a failed run is still discarded.
        try {
            close();
        } catch (...) {
        }
    }

    // sheets() throws once the document is closed or when it is not a spreadsheet.
    int32_t sheetCount() override {
        return session_->call([&] { return sheets()->getCount(); });
    }

    std::unique_ptr<Sheet> sheet(int32_t index) override {
        auto sheet = session_->call([&] {
            return Reference<css::sheet::XSpreadsheet>(sheets()->getByIndex(index),
                                                       UNO_QUERY_THROW);
        });
        // Built on the first sheet request and then handed to every later sheet of this document.
        if (!effects_) {
            effects_ = session_->call(
                [&] { return std::make_shared<FormatEffects>(FormatEffects::ofDocument(doc_)); });
        }
        return std::make_unique<UnoSheet>(session_, std::move(sheet), effects_, doc_, index,
                                          from_.staged);
    }

    // The interaction's partial-read description comes first; only when it is empty and the
    // session lives is the suite asked to check the loaded file's parts with its URL and filter.
    QString readProblem() override {
        OUString problem = from_.interaction->partialReadDescription();
        if (problem.isEmpty() && !session_->dead()) {
            problem = session_->call(
                [&] { return damagedPartProblem(session_->remote(), from_.url, from_.filter); });
        }
        return toQString(problem);
    }

    void close() override {
        if (!doc_.is()) {
            return;
        }
        // doc_ is emptied before the suite is called, so a failed close, or the destructor's later
        // one, never tries the same document again; sheets() throws from here on.
        Reference<css::lang::XComponent> doc = std::move(doc_);
        doc_.clear();
        sheets_.clear();
        if (session_->dead()) {
            return;
        }
        // XCloseable is preferred; a component without it is disposed instead.
        session_->call([&] {
            Reference<css::util::XCloseable> closeable(doc, UNO_QUERY);
            if (closeable.is()) {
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
        // The container is fetched once and kept until close.
        if (!sheets_.is()) {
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
    LoadedFrom from_;
    Reference<css::container::XIndexAccess> sheets_;
    std::shared_ptr<FormatEffects> effects_;
};

// A file the suite reads, but not as a spreadsheet: it has no sheets to count.
class NotASpreadsheet final : public Document {
public:
    // Any use beyond closing fails: it counts no sheets and gives none.
    int32_t sheetCount() override {
        throw SuiteError(QStringLiteral("The file is not a spreadsheet."));
    }
    std::unique_ptr<Sheet> sheet(int32_t) override { return nullptr; }
    void close() override {}
};

class UnoDesktop final : public Desktop {
public:
    explicit UnoDesktop(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    std::unique_ptr<Document> openHidden(const QString& path) override {
        SuiteInput input = suiteInputFor(*session_, path);
        // The interaction collects what the suite reports during detection and loading, for the
        // messages built below and for readProblem.
        LoadedFrom from{input.url, OUString(), new ReadingInteraction, std::move(input.staged)};
        const Reference<css::task::XInteractionHandler> handler(from.interaction.get());
        ModelLoader& loader = session_->loader();
        bool spreadsheet = false;
        OUString options;
        // Detection and choice of import happen in one call; an empty filter afterwards means the
        // suite found nothing it can load.
        session_->call([&] {
            const ModelLoader::Import import =
                loader.importFor(from.url, loader.detectFilter(from.url, handler));
            from.filter = import.filter;
            options = import.options;
            spreadsheet = loader.makesSpreadsheet(from.filter);
        });
        if (from.filter.isEmpty()) {
            // Unreadable, encrypted (asked for its password already), or unknown to the suite.
            throw SuiteError(toQString(from.interaction->loadFailureDescription(OUString())));
        }
        if (!spreadsheet) {
            return std::make_unique<NotASpreadsheet>();
        }
        Reference<css::lang::XComponent> doc;
        try {
            doc = session_->call(
                [&] { return loader.load(from.url, from.filter, handler, options); });
        } catch (const SuiteError& e) {
            // When the session itself died, the original error goes on unchanged; otherwise it is
            // reworded with whatever the interaction recorded.
            if (session_->dead()) {
                throw;
            }
            throw SuiteError(toQString(
                from.interaction->loadFailureDescription(toOUString(QString::fromUtf8(e.what())))));
        }
        return std::make_unique<UnoDocument>(session_, std::move(doc), std::move(from));
    }

private:
    std::shared_ptr<Session> session_;
};

class UnoServiceManager final : public ServiceManager {
public:
    explicit UnoServiceManager(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    std::unique_ptr<Desktop> createDesktop() override {
        // Workbooks are loaded as bare models: no desktop frame is needed for them.
        return std::make_unique<UnoDesktop>(session_);
    }

private:
    std::shared_ptr<Session> session_;
};

}  // namespace

// Each desktop it creates shares this session.
std::unique_ptr<ServiceManager> makeServiceManager(std::shared_ptr<Session> session) {
    return std::make_unique<UnoServiceManager>(std::move(session));
}

// Only sheets made by UnoDocument qualify; any other Sheet throws.
RemoteSheet remoteSheetOf(Sheet& sheet) {
    auto* unoSheet = dynamic_cast<UnoSheet*>(&sheet);
    if (!unoSheet) {
        throw SuiteError(QStringLiteral("Not a sheet of the real suite."));
    }
    return unoSheet->remote();
}

SuiteInput suiteInputFor(const Session& session, const QString& path) {
    SuiteInput input;
    // A non-negative result is a descriptor held for path; a held file's path names nothing to
    // read.
    const int held = heldDescriptor(path);
    // Without a staging folder the suite reads the path directly, which a held file cannot offer,
    // so it is refused; otherwise the path is checked for reading.
    if (session.stagingFolder().isEmpty()) {
        if (held >= 0) {
            throw SuiteError(QStringLiteral("The file could not be copied for reading."));
        }
        refuseUnreadableFile(path);
    } else {
        // The open and the copy are part of the file's work: within its time and memory
        // bounds, on a thread that may be left behind should the file system never answer.
        const Session::Limits& limits = session.limits();
        const auto deadline = std::chrono::steady_clock::now() + limits.callBound;
        const QString folder = session.stagingFolder();
        // Megabytes to bytes by a shift of 20: 512 becomes 536870912.
        const int64_t maxBytes = limits.memoryLimitMB << 20;
        // The work may outlive this call (a file system that never answers) and the held
        // descriptor with it: it copies from a duplicate of its own.
        std::shared_ptr<const int> own;
        if (held >= 0) {
            // The duplicate gets close-on-exec, and own closes it when the last copy of the work's
            // closure lets go of it.
            const int fd = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                throw SuiteError(QStringLiteral("The file could not be copied for reading."));
            }
            own = std::shared_ptr<const int>(new int(fd), [](const int* p) {
                ::close(*p);
                delete p;
            });
        }
        // The work runs under the same deadline it is given for staging, with this message when it
        // takes longer.
        input.staged = runUserFileWork<std::shared_ptr<StagedFile>>(
            deadline,
            QStringLiteral("The file could not be copied for reading: opening or copying it took "
                           "longer than the time allowed for a file."),
            [path, own, folder, maxBytes, deadline](const GivenUp& givenUp) {
                StagingBounds bounds;
                bounds.maxBytes = maxBytes;
                bounds.deadline = deadline;
                bounds.givenUp = givenUp;
                // A held file is copied from its descriptor: its path names nothing to read.
                return own ? std::make_shared<StagedFile>(*own, path, folder, bounds)
                           : std::make_shared<StagedFile>(path, folder, bounds);
            });
    }
    // The suite loads the staged copy when there is one, else the user's path.
    input.url = toOUString(fileUrlOf(input.staged ? input.staged->path() : path));
    return input;
}

// Delegates to fileUrlOfPath, which builds the URL from the path's bytes.
QString fileUrlOf(const QString& path) {
    // From the name's bytes, not through the locale's codec (under "C" it cannot encode "ä").
    return fileUrlOfPath(path);
}

}  // namespace tsl::uno
