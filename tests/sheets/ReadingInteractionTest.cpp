// How our interaction handler answers the suite while it loads a file: with requests made
// here as the suite makes them.
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/workbook/ReadingInteraction.h"

#include <com/sun/star/document/BrokenPackageRequest.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using ::rtl::OUString;

// A continuation that only records being picked: select sets chosen and nothing else, so a test
// reads chosen once handle has returned.
template <class Interface>
class Choice final : public ::cppu::WeakImplHelper1<Interface> {
public:
    void SAL_CALL select() override { chosen = true; }
    bool chosen = false;
};

// A request whose payload is fixed at construction and which offers two continuations, so each
// test can see which of them the handler picked.
class Request final : public ::cppu::WeakImplHelper1<css::task::XInteractionRequest> {
public:
    explicit Request(Any what) : what_(std::move(what)) {}
    Any SAL_CALL getRequest() override { return what_; }
    Sequence<Reference<css::task::XInteractionContinuation>> SAL_CALL getContinuations() override {
        // Abort comes first and approve second, and both are the objects this Request holds, so
        // the flags read afterwards are the ones the handler set.
        const Reference<css::task::XInteractionContinuation> all[] = {abort.get(), approve.get()};
        return Sequence<Reference<css::task::XInteractionContinuation>>(all, 2);
    }
    ::rtl::Reference<Choice<css::task::XInteractionAbort>> abort =
        new Choice<css::task::XInteractionAbort>;
    ::rtl::Reference<Choice<css::task::XInteractionApprove>> approve =
        new Choice<css::task::XInteractionApprove>;

private:
    Any what_;
};

// Converts to a UTF-8 std::string so that find and EXPECT_EQ work on plain strings and failure
// messages print readably.
std::string text(const OUString& s) {
    return ::rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8).getStr();
}

css::task::ErrorCodeRequest errorCode(sal_uInt32 code) {
    css::task::ErrorCodeRequest request;
    // ErrCode is signed 32-bit, and the cast keeps the bit pattern, so a code such as 0x80000000u
    // | 0x4c5e reaches the handler with its top bit set, as a negative value.
    request.ErrCode = static_cast<sal_Int32>(code);
    return request;
}

class Interaction : public ::testing::Test {
protected:
    ::rtl::Reference<Request> ask(const Any& what) {
        ::rtl::Reference<Request> request = new Request(what);
        // handle runs synchronously, so the continuation flags and the handler's remembered state
        // are final by the time ask returns.
        handler_->handle(request.get());
        return request;
    }
    ::rtl::Reference<tsl::uno::ReadingInteraction> handler_ = new tsl::uno::ReadingInteraction;
};

// The handler must pick abort over approve and set the password flag, and the failure text is then
// the password sentence whatever load message is passed in.
TEST_F(Interaction, NoPasswordIsEverGiven) {
    css::task::PasswordRequest password;  // the document kinds derive from this one
    const auto request = ask(Any(password));
    EXPECT_TRUE(request->abort->chosen);
    EXPECT_FALSE(request->approve->chosen);
    EXPECT_TRUE(handler_->passwordRequested());
    EXPECT_EQ(text(handler_->loadFailureDescription("SfxBaseModel::load: 0x11b")),
              "The file is protected by a password.");
}

// A broken package is approved, meaning the suite may repair it, and the handler then keeps a
// partial-read description that mentions the repair.
TEST_F(Interaction, ARepairIsAllowedAndTheFileIsThenReadOnlyInPart) {
    const auto request = ask(Any(css::document::BrokenPackageRequest()));
    EXPECT_TRUE(request->approve->chosen);
    EXPECT_NE(text(handler_->partialReadDescription()).find("repair"), std::string::npos);
}

TEST_F(Interaction, AWarningLetsTheLoadGoOnAndIsRemembered) {
    // The top bit 0x80000000 marks a warning: the load goes on (approve) and the handler keeps the
    // code, printed in lowercase hex as 0x4c5e.
    const auto request = ask(Any(errorCode(0x80000000u | 0x4c5e)));
    EXPECT_TRUE(request->approve->chosen);
    const std::string said = text(handler_->partialReadDescription());
    EXPECT_NE(said.find("only in part"), std::string::npos) << said;
    EXPECT_NE(said.find("0x4c5e"), std::string::npos) << said;
}

TEST_F(Interaction, AnErrorEndsTheLoadAndNamesItsCode) {
    // Without the warning bit the code ends the load, and it is printed without leading zeros, so
    // 0x0c10 appears as "0xc10".
    const auto request = ask(Any(errorCode(0x0c10)));
    EXPECT_TRUE(request->abort->chosen);
    EXPECT_FALSE(handler_->passwordRequested());
    EXPECT_NE(text(handler_->loadFailureDescription(OUString())).find("0xc10"), std::string::npos);
}

TEST_F(Interaction, AnEncryptionTheSuiteCannotOpenIsAPasswordToo) {
    // Unsupported encryption method (what the Excel 97-2003 filter says of some XOR and RC4
    // workbooks without asking), a filter's and the document layer's wrong password; with the
    // suite's count of earlier errors in the dynamic bits or not. Others stay damage.
    const struct {
        sal_uInt32 code;
        bool password;
    } cases[] = {{0x10b10, true},    {0x0c010b10, true}, {0x1000f, true},  {0x2b0b, true},
                 {0x7c002b0b, true}, {0x40b10, false},   {0x10b11, false}, {0x20d, false}};
    // The handler keeps what it heard across requests, so each case starts from reset; otherwise
    // an earlier password case would colour the next one.
    for (const auto& c : cases) {
        handler_->reset();
        const auto request = ask(Any(errorCode(c.code)));
        EXPECT_TRUE(request->abort->chosen);
        const std::string said = text(handler_->loadFailureDescription("SfxBaseModel::load"));
        if (c.password) {
            EXPECT_EQ(said, "The file is protected by a password.") << std::hex << c.code;
        } else {
            EXPECT_NE(said.find("damaged"), std::string::npos) << std::hex << c.code << said;
        }
    }
    // A warning with such a code did not stop the load: nothing to say of a failure there.
    handler_->reset();
    // The same code with the warning bit set: because the load was not stopped, no password is
    // remembered and the failure text is the generic one.
    ask(Any(errorCode(0x80000000u | 0x10b10)));
    EXPECT_EQ(text(handler_->loadFailureDescription(OUString())),
              "The file is damaged or is not a spreadsheet that LibreOffice can read.");
}

TEST_F(Interaction, TheCodeNamedIsTheSameWhateverTheSuiteReadBefore) {
    // The suite numbers an error's details by how many it has seen: not part of the code.
    for (const sal_uInt32 dynamic : {0x00000000u, 0x04000000u, 0x08000000u, 0x7c000000u}) {
        handler_->reset();
        // With 0x7c000000, for example, the code sent is 0x7c040b10, yet the text must name only
        // 0x40b10; the closing parenthesis in the search proves that nothing follows the low bits.
        ask(Any(errorCode(dynamic | 0x40b10)));
        const std::string said = text(handler_->loadFailureDescription(OUString()));
        EXPECT_NE(said.find("code 0x40b10)"), std::string::npos) << said;
        handler_->reset();
        ask(Any(errorCode(0x80000000u | dynamic | 0x4c5e)));
        const std::string partly = text(handler_->partialReadDescription());
        EXPECT_NE(partly.find("code 0x4c5e)"), std::string::npos) << partly;
    }
}

TEST_F(Interaction, OtherQuestionsAreLeftToTheSuitesDefaultsAndNothingIsKept) {
    // A payload the handler does not recognise gets no continuation chosen at all and leaves no
    // partial-read text behind.
    const auto request = ask(Any(OUString("a question we do not know")));
    EXPECT_FALSE(request->abort->chosen);
    EXPECT_FALSE(request->approve->chosen);
    EXPECT_TRUE(handler_->partialReadDescription().isEmpty());
    EXPECT_EQ(text(handler_->loadFailureDescription(OUString())),
              "The file is damaged or is not a spreadsheet that LibreOffice can read.");
}

// reset clears both the password flag and the warning remembered from the second request.
TEST_F(Interaction, EachFileStartsWithNothingSaid) {
    ask(Any(css::task::PasswordRequest()));
    ask(Any(errorCode(0x80000000u | 0x1234)));
    handler_->reset();
    EXPECT_FALSE(handler_->passwordRequested());
    EXPECT_TRUE(handler_->partialReadDescription().isEmpty());
}

}  // namespace
#endif
