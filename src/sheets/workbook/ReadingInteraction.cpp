#include "sheets/workbook/ReadingInteraction.h"

#include <com/sun/star/document/BrokenPackageRequest.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <rtl/ustrbuf.hxx>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using ::rtl::OUString;

namespace {

// The suite marks error codes that did not stop the load with this bit.
constexpr sal_uInt32 kWarningBit = 0x80000000u;
// and numbers the extra details of an error here: a count of the suite's errors so far, so
// the same file would get another code after another damaged file.
constexpr sal_uInt32 kDynamicBits = 0x7c000000u;

template <class Continuation>
bool choose(const Sequence<Reference<css::task::XInteractionContinuation>>& continuations) {
    for (const auto& c : continuations) {
        Reference<Continuation> chosen(c, UNO_QUERY);
        if (chosen.is()) {
            chosen->select();
            return true;
        }
    }
    return false;
}

// The suite's codes for an encrypted file it could not open: an encryption method its filter
// cannot decrypt (as the Excel 97-2003 filter says of some XOR and RC4 workbooks, asking for
// no password first), and a wrong password from a filter or from the document layer.
constexpr sal_uInt32 kUnsupportedEncryption = 0x10b10;
constexpr sal_uInt32 kFilterWrongPassword = 0x1000f;
constexpr sal_uInt32 kWrongPassword = 0x2b0b;

bool encryptionCode(sal_uInt32 code) {
    const sal_uInt32 plain = code & ~(kWarningBit | kDynamicBits);
    return plain == kUnsupportedEncryption || plain == kFilterWrongPassword ||
           plain == kWrongPassword;
}

OUString codeText(sal_uInt32 code) {
    return "0x" +
           OUString::number(static_cast<sal_Int64>(code & ~(kWarningBit | kDynamicBits)), 16);
}

// Also built into our reader inside the suite, which has no Qt: the same text as
// damagedFileText().
constexpr char kDamaged[] =
    "The file is damaged or is not a spreadsheet that LibreOffice can read.";

OUString codesText(const std::vector<sal_uInt32>& codes) {
    ::rtl::OUStringBuffer text;
    for (sal_uInt32 code : codes) {
        if (text.getLength() > 0) {
            text.append(", ");
        }
        text.append(codeText(code));
    }
    return text.makeStringAndClear();
}

}  // namespace

void SAL_CALL ReadingInteraction::handle(const Reference<css::task::XInteractionRequest>& request) {
    if (!request.is()) {
        return;
    }
    const css::uno::Any what = request->getRequest();
    const auto continuations = request->getContinuations();
    std::lock_guard lock(mutex_);
    if (css::task::PasswordRequest password; what >>= password) {
        password_ = true;
        choose<css::task::XInteractionAbort>(continuations);
    } else if (css::document::BrokenPackageRequest broken; what >>= broken) {
        // Repairing reads what is left; the file is then reported as read in part.
        repaired_ = true;
        if (!choose<css::task::XInteractionApprove>(continuations)) {
            choose<css::task::XInteractionAbort>(continuations);
        }
    } else if (css::task::ErrorCodeRequest error; what >>= error) {
        if (error.ErrCode & kWarningBit) {
            warnings_.push_back(error.ErrCode);
            if (!choose<css::task::XInteractionApprove>(continuations)) {
                choose<css::task::XInteractionAbort>(continuations);
            }
        } else {
            errors_.push_back(error.ErrCode);
            encrypted_ = encrypted_ || encryptionCode(error.ErrCode);
            choose<css::task::XInteractionAbort>(continuations);
        }
    }
    // Anything else (the options of a text import, say) is left to the suite's defaults,
    // as when nobody answers at all. Macros and link updates are off in the load arguments,
    // so the suite never asks about them.
}

void ReadingInteraction::reset() {
    std::lock_guard lock(mutex_);
    password_ = false;
    encrypted_ = false;
    repaired_ = false;
    warnings_.clear();
    errors_.clear();
}

bool ReadingInteraction::passwordRequested() const {
    std::lock_guard lock(mutex_);
    return password_;
}

OUString ReadingInteraction::partialReadDescription() const {
    std::lock_guard lock(mutex_);
    if (repaired_) {
        return "The file is damaged: the office suite had to repair it and may have read it only "
               "in part.";
    }
    if (!warnings_.empty() || !errors_.empty()) {
        std::vector<sal_uInt32> codes = errors_;
        codes.insert(codes.end(), warnings_.begin(), warnings_.end());
        return "The office suite could read the file only in part (its code " + codesText(codes) +
               ").";
    }
    return {};
}

OUString ReadingInteraction::loadFailureDescription(const OUString& failure) const {
    std::lock_guard lock(mutex_);
    if (password_ || encrypted_) {
        return "The file is protected by a password.";
    }
    if (!errors_.empty()) {
        return OUString(kDamaged) + " (LibreOffice's code " + codesText(errors_) + ")";
    }
    return failure.isEmpty() ? OUString(kDamaged) : failure;
}

}  // namespace tsl::uno
