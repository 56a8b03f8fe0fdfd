#pragma once

#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <thread>

namespace tsl::reader {

// What a file leaves to do once its answer is on the way back: closing its model, and making
// the empty model the next file loads into. Together about a tenth of a small file's time in
// the suite, done on a thread of its own while the caller takes the answer and sends the next
// file.
class BetweenFiles {
public:
    explicit BetweenFiles(
        ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context);
    ~BetweenFiles();
    BetweenFiles(const BetweenFiles&) = delete;
    BetweenFiles& operator=(const BetweenFiles&) = delete;

    // Closes model (may be null), then makes the next file's model; returns at once.
    void afterFile(::com::sun::star::uno::Reference<::com::sun::star::lang::XComponent> model);
    // Waits for what afterFile began; the model it made, or null (none made, or it failed:
    // the loader then makes one as before).
    ::com::sun::star::uno::Reference<::com::sun::star::frame::XLoadable> takeFreshModel();

private:
    void wait();

    ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
    std::thread worker_;
    // Written by the worker only, read once it is joined.
    ::com::sun::star::uno::Reference<::com::sun::star::frame::XLoadable> fresh_;
};

}  // namespace tsl::reader
