/*
 * Builds the fixed property list passed to the suite whenever it loads a workbook. Each setting
 * becomes one named value, and the values are copied into a UNO sequence.
 */
#include "sheets/uno/LoadProperties.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>

#include <iterator>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Any;

namespace {

css::beans::PropertyValue property(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    // Names are converted as ASCII, so only plain ASCII property names may be passed.
    p.Name = ::rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

}  // namespace

css::uno::Sequence<css::beans::PropertyValue> hiddenLoadProperties() {
    const css::beans::PropertyValue properties[] = {
        property("Hidden", Any(true)),
        property("ReadOnly", Any(true)),
        property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
    };
    return css::uno::Sequence<css::beans::PropertyValue>(properties, std::size(properties));
}

}  // namespace tsl::uno
