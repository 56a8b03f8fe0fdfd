#pragma once

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ustring.hxx>

#include <mutex>
#include <vector>

namespace tsl::uno {

// Answers the suite's questions while it loads one of our files, without anyone to ask:
// a password is never given, macros and links are never allowed, a damaged package may be
// repaired. Remembers what it was told, so that a file the suite read only in part is
// reported rather than taken as read. Used by our reader inside the suite and by the client.
class ReadingInteraction final
    : public ::cppu::WeakImplHelper1<::com::sun::star::task::XInteractionHandler> {
public:
    void SAL_CALL handle(
        const ::com::sun::star::uno::Reference<::com::sun::star::task::XInteractionRequest>&
            request) override;

    // Forgets what the previous file said.
    void reset();
    bool passwordRequested() const;
    // Empty when the suite reported nothing; otherwise what it could not read, in words.
    ::rtl::OUString partialReadDescription() const;
    // Why loading failed, given what the suite said and the failure's own text. An encrypted
    // file is "protected by a password" whether the suite asked for one or only said it could
    // not decrypt it.
    ::rtl::OUString loadFailureDescription(const ::rtl::OUString& failure) const;

private:
    mutable std::mutex mutex_;
    bool password_ = false;
    bool encrypted_ = false;  // the suite named an encryption it could not open
    bool repaired_ = false;
    std::vector<sal_uInt32> warnings_;
    std::vector<sal_uInt32> errors_;
};

}  // namespace tsl::uno
