/*
 * Builds the property lists given to type detection and to the spreadsheet model's load, pairing
 * each ASCII name with its value.
 */
#include "sheets/workbook/LoadProperties.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>

#include <iterator>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;

namespace {

css::beans::PropertyValue property(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = ::rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

}  // namespace

// FilterOptions must stay the last entry: with empty options the sequence is cut one short, which
// drops exactly it, and any other property placed last would be lost instead.
Sequence<css::beans::PropertyValue> modelLoadProperties(
    const ::rtl::OUString& url, const ::rtl::OUString& filter,
    const Reference<css::task::XInteractionHandler>& handler, const ::rtl::OUString& options) {
    const css::beans::PropertyValue properties[] = {
        property("URL", Any(url)),
        property("FilterName", Any(filter)),
        property("ReadOnly", Any(true)),
        property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
        property("InteractionHandler", Any(handler)),
        property("FilterOptions", Any(options)),
    };
    // Options only for a filter that takes them.
    return Sequence<css::beans::PropertyValue>(properties,
                                               std::size(properties) - (options.isEmpty() ? 1 : 0));
}

// Names no filter: detection writes its choice into the descriptor, which detectFilter reads back.
Sequence<css::beans::PropertyValue> detectionProperties(
    const ::rtl::OUString& url, const Reference<css::task::XInteractionHandler>& handler) {
    const css::beans::PropertyValue properties[] = {
        property("URL", Any(url)),
        property("ReadOnly", Any(true)),
        property("InteractionHandler", Any(handler)),
    };
    return Sequence<css::beans::PropertyValue>(properties, std::size(properties));
}

}  // namespace tsl::uno
