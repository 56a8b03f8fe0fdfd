// What a workbook from outside is opened with.
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/uno/LoadProperties.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace css = ::com::sun::star;

TEST(LoadProperties, HiddenReadOnlyNoMacrosNoLinksAndNothingElse) {
    const auto properties = tsl::uno::hiddenLoadProperties();
    std::map<std::string, css::uno::Any> byName;
    for (const auto& p : properties) {
        const ::rtl::OString name = ::rtl::OUStringToOString(p.Name, RTL_TEXTENCODING_UTF8);
        EXPECT_TRUE(byName.emplace(name.getStr(), p.Value).second) << "twice: " << name.getStr();
    }
    ASSERT_EQ(byName.size(), 4u);

    for (const char* name : {"Hidden", "ReadOnly"}) {
        ASSERT_TRUE(byName.count(name)) << name;
        // A flag given as anything but a boolean would be ignored by the loader.
        EXPECT_EQ(byName[name].getValueTypeClass(), css::uno::TypeClass_BOOLEAN) << name;
        bool value = false;
        EXPECT_TRUE(byName[name] >>= value) << name;
        EXPECT_TRUE(value) << name;
    }

    const struct {
        const char* name;
        sal_Int16 value;
    } modes[] = {
        {"MacroExecutionMode", css::document::MacroExecMode::NEVER_EXECUTE},
        {"UpdateDocMode", css::document::UpdateDocMode::NO_UPDATE},
    };
    for (const auto& mode : modes) {
        ASSERT_TRUE(byName.count(mode.name)) << mode.name;
        EXPECT_EQ(byName[mode.name].getValueTypeClass(), css::uno::TypeClass_SHORT) << mode.name;
        sal_Int16 value = -1;
        EXPECT_TRUE(byName[mode.name] >>= value) << mode.name;
        EXPECT_EQ(value, mode.value) << mode.name;
    }
}

}  // namespace
#endif
