// What a workbook from outside is opened with.
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/workbook/LoadProperties.h"
#include "sheets/workbook/ReadingInteraction.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace css = ::com::sun::star;
using css::uno::Reference;

// Flattens the sequence into a map keyed by UTF-8 name. A name given twice fails the test, and the
// first value is kept because emplace does not overwrite.
std::map<std::string, css::uno::Any> byName(
    const css::uno::Sequence<css::beans::PropertyValue>& properties) {
    std::map<std::string, css::uno::Any> found;
    for (const auto& p : properties) {
        const ::rtl::OString name = ::rtl::OUStringToOString(p.Name, RTL_TEXTENCODING_UTF8);
        EXPECT_TRUE(found.emplace(name.getStr(), p.Value).second) << "twice: " << name.getStr();
    }
    return found;
}

// An ASSERT here returns only from this helper, and the calling test goes on to its next check.
void expectText(std::map<std::string, css::uno::Any>& properties, const char* name,
                const char* expected) {
    ASSERT_TRUE(properties.count(name)) << name;
    ::rtl::OUString value;
    EXPECT_TRUE(properties[name] >>= value) << name;
    EXPECT_TRUE(value.equalsAscii(expected)) << name;
}

void expectOurHandler(std::map<std::string, css::uno::Any>& properties,
                      const Reference<css::task::XInteractionHandler>& handler) {
    ASSERT_TRUE(properties.count("InteractionHandler"));
    Reference<css::task::XInteractionHandler> given;
    EXPECT_TRUE(properties["InteractionHandler"] >>= given);
    // Comparing raw pointers checks that the loader gets the very handler object that was passed
    // in, not just some handler.
    EXPECT_EQ(given.get(), handler.get());
}

TEST(LoadProperties, ReadOnlyNoMacrosNoLinksTheDetectedFilterOurHandlerAndNothingElse) {
    const Reference<css::task::XInteractionHandler> handler(new tsl::uno::ReadingInteraction);
    auto properties = byName(
        tsl::uno::modelLoadProperties("file:///tmp/a%20b.xlsx", "Calc MS Excel 2007 XML", handler));
    // Exactly six: URL, FilterName, InteractionHandler, ReadOnly and the two modes below. Any
    // extra property fails here.
    ASSERT_EQ(properties.size(), 6u);

    expectText(properties, "URL", "file:///tmp/a%20b.xlsx");
    expectText(properties, "FilterName", "Calc MS Excel 2007 XML");
    expectOurHandler(properties, handler);

    ASSERT_TRUE(properties.count("ReadOnly"));
    // A flag given as anything but a boolean would be ignored by the loader.
    EXPECT_EQ(properties["ReadOnly"].getValueTypeClass(), css::uno::TypeClass_BOOLEAN);
    bool readOnly = false;
    EXPECT_TRUE(properties["ReadOnly"] >>= readOnly);
    EXPECT_TRUE(readOnly);

    const struct {
        const char* name;
        sal_Int16 value;
    } modes[] = {
        {"MacroExecutionMode", css::document::MacroExecMode::NEVER_EXECUTE},
        {"UpdateDocMode", css::document::UpdateDocMode::NO_UPDATE},
    };
    for (const auto& mode : modes) {
        ASSERT_TRUE(properties.count(mode.name)) << mode.name;
        EXPECT_EQ(properties[mode.name].getValueTypeClass(), css::uno::TypeClass_SHORT)
            << mode.name;
        // The -1 start value cannot pass the comparison if extraction fails and leaves value
        // untouched.
        sal_Int16 value = -1;
        EXPECT_TRUE(properties[mode.name] >>= value) << mode.name;
        EXPECT_EQ(value, mode.value) << mode.name;
    }
}

TEST(LoadProperties, DetectionGetsTheFileAndOurHandler) {
    const Reference<css::task::XInteractionHandler> handler(new tsl::uno::ReadingInteraction);
    auto properties = byName(tsl::uno::detectionProperties("file:///tmp/book.ods", handler));
    // Exactly URL, InteractionHandler and ReadOnly.
    ASSERT_EQ(properties.size(), 3u);
    expectText(properties, "URL", "file:///tmp/book.ods");
    expectOurHandler(properties, handler);
    bool readOnly = false;
    EXPECT_TRUE(properties["ReadOnly"] >>= readOnly);
    EXPECT_TRUE(readOnly);
}

}  // namespace
#endif
