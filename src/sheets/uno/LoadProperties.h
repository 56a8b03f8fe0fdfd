#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Sequence.hxx>

namespace tsl::uno {

// What every workbook is opened with: hidden, read-only (no lock file beside the user's
// file), never running its macros, never fetching its links.
::com::sun::star::uno::Sequence<::com::sun::star::beans::PropertyValue> hiddenLoadProperties();

}  // namespace tsl::uno
