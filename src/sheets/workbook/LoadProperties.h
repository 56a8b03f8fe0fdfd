#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/uno/Sequence.hxx>

namespace tsl::uno {

// What every workbook is loaded with: read-only (no lock file beside the user's file), never
// running its macros, never fetching its links, with the filter type detection chose and our
// own interaction handler (no password is ever given); the filter's options where it has some.
::com::sun::star::uno::Sequence<::com::sun::star::beans::PropertyValue> modelLoadProperties(
    const ::rtl::OUString& url, const ::rtl::OUString& filter,
    const ::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler>& handler,
    const ::rtl::OUString& options = ::rtl::OUString());

// What type detection is given: the file and the same handler (an encrypted workbook asks
// for its password already while its type is detected).
::com::sun::star::uno::Sequence<::com::sun::star::beans::PropertyValue> detectionProperties(
    const ::rtl::OUString& url,
    const ::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionHandler>& handler);

}  // namespace tsl::uno
