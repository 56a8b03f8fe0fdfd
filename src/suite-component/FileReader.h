#pragma once

#include "BetweenFiles.h"
#include "sheets/workbook/BlockSizer.h"
#include "sheets/workbook/DeepContent.h"
#include "sheets/workbook/DisplayedText.h"
#include "sheets/workbook/ModelLoading.h"
#include "sheets/workbook/ReadingInteraction.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <rtl/ref.hxx>

#include <memory>
#include <vector>

namespace tsl::reader {

// Reads one file at a time inside the suite and hands it over in chunks bounded in bytes:
// sheets in order, and per sheet the texts holding "@" with their places, row by row. Deep,
// also each cell's links and note after its text, and after the cells the sheet's shapes,
// header and footer.
class FileReader {
public:
    explicit FileReader(
        ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Each returns the answer described in ReaderProtocol.h.
    ::com::sun::star::uno::Sequence<::com::sun::star::uno::Any> read(const ::rtl::OUString& url,
                                                                     sal_Int64 chunkBytes,
                                                                     bool deep = false);
    ::com::sun::star::uno::Sequence<::com::sun::star::uno::Any> next();
    void close() noexcept;

private:
    bool open();
    ::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler> handler() const {
        return interaction_.get();
    }
    bool fillChunk();
    void startSheet(sal_Int32 index);
    void readBlock();
    void keep(sal_Int32 row, sal_Int32 column, int place, const ::rtl::OUString& text);
    void keepExtrasUpTo(sal_Int32 row, sal_Int32 column);
    void finishSheet(
        const ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet>& sheet);
    void flushCells();
    ::com::sun::star::uno::Sequence<::com::sun::star::uno::Any> answer(
        int state, const ::rtl::OUString& message = ::rtl::OUString());
    ::com::sun::star::uno::Sequence<::com::sun::star::uno::Any> failed(
        const ::rtl::OUString& message);

    ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
    uno::ModelLoader loader_;
    ::rtl::Reference<uno::ReadingInteraction> interaction_;
    BetweenFiles betweenFiles_;

    // The file being read.
    ::rtl::OUString url_;
    ::rtl::OUString filter_;
    sal_Int64 chunkBytes_ = 0;
    bool deep_ = false;
    int step_ = 0;  // the run's line label of the step under way
    ::com::sun::star::uno::Reference<::com::sun::star::lang::XComponent> model_;
    ::com::sun::star::uno::Reference<::com::sun::star::container::XIndexAccess> sheets_;
    std::unique_ptr<uno::FormatEffects> effects_;
    sal_Int32 sheetCount_ = 0;
    sal_Int32 sheetIndex_ = -1;
    ::rtl::OUString lastSent_;
    ::rtl::OUString lastSeen_;
    bool lastSeenHasAt_ = false;

    // The sheet being read.
    ::com::sun::star::uno::Reference<::com::sun::star::sheet::XSpreadsheet> sheet_;
    sal_Int32 endRow_ = -1;
    sal_Int32 endColumn_ = -1;
    sal_Int32 nextRow_ = 0;
    BlockSizer sizer_;
    std::vector<uno::DeepText> extras_;  // its cells' links and notes, in reading order
    std::size_t nextExtra_ = 0;

    // The chunk being filled.
    std::vector<::com::sun::star::uno::Any> records_;
    std::vector<sal_Int32> rows_;
    std::vector<sal_Int32> columns_;
    std::vector<::rtl::OUString> texts_;
    std::vector<sal_Int32> places_;  // deep only
    sal_Int64 cells_ = 0;
    sal_Int64 bytes_ = 0;
};

}  // namespace tsl::reader
