#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

namespace tsl::uno {

// Some of the suite's import filters (Office Open XML) quietly keep what they read up to a
// damaged XML part, cut-off sheets included, and report nothing. This runs the suite's own
// XML parser over every XML part of a zip package and names the first it cannot read to
// its end, with the parser's reason; empty when all are whole or the file is no package.
::rtl::OUString damagedXmlPart(
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
    const ::rtl::OUString& url);

// True for the import filters that need that check.
bool quietOnDamagedParts(const ::rtl::OUString& filter);

// For a file loaded with filter: empty, or the report that the suite could read it only in
// part because of a damaged part that the filter passed over quietly.
::rtl::OUString damagedPartProblem(
    const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
    const ::rtl::OUString& url, const ::rtl::OUString& filter);

}  // namespace tsl::uno
