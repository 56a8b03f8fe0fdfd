#pragma once

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <map>

namespace tsl::uno {

// Loads workbooks as a bare document model: the suite's type detection names the filter,
// and the spreadsheet model loads the file itself, with no frame, window or view (half the
// cost of a hidden desktop load). Works on a context inside the suite or across the pipe.
class ModelLoader {
public:
    explicit ModelLoader(
        ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context);

    // The suite's import filter for the file, empty when it does not know what the file is.
    ::rtl::OUString detectFilter(
        const ::rtl::OUString& url,
        const ::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler>&
            handler);
    // True when the filter makes a spreadsheet (a word processor's text filter does not).
    bool makesSpreadsheet(const ::rtl::OUString& filter);
    // What to load the file with: the filter detection named; or, where that makes no
    // spreadsheet, the suite's own spreadsheet import of web pages, text tables and dBase
    // files, by the file's extension. Text tables with the separator and character set their
    // content shows. A plain text (.txt, .prn) that is no table keeps what detection said.
    struct Import {
        ::rtl::OUString filter;
        ::rtl::OUString options;  // FilterOptions, empty for none
    };
    Import importFor(const ::rtl::OUString& url, const ::rtl::OUString& detected);
    // The loaded model, read-only, macros and link updates off. Throws what the suite throws.
    // Loaded into fresh (from newSpreadsheetModel, never loaded) when given, else into a
    // model made here.
    ::com::sun::star::uno::Reference<::com::sun::star::lang::XComponent> load(
        const ::rtl::OUString& url, const ::rtl::OUString& filter,
        const ::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler>&
            handler,
        const ::rtl::OUString& options = ::rtl::OUString(),
        ::com::sun::star::uno::Reference<::com::sun::star::frame::XLoadable> fresh = {});

private:
    ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
    ::com::sun::star::uno::Reference<::com::sun::star::document::XTypeDetection> detection_;
    ::com::sun::star::uno::Reference<::com::sun::star::container::XNameAccess> filters_;
    std::map<::rtl::OUString, bool> spreadsheetFilters_;
};

// An empty spreadsheet model, set up for load(): making one costs about as much as closing
// one, so a reader can make the next file's while nothing waits for it.
::com::sun::star::uno::Reference<::com::sun::star::frame::XLoadable> newSpreadsheetModel(
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context);

// Discards a loaded model unsaved; quiet when it is already gone.
void closeModel(
    const ::com::sun::star::uno::Reference<::com::sun::star::lang::XComponent>& model) noexcept;

}  // namespace tsl::uno
