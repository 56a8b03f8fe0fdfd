#pragma once

#include "sheets/ReadSink.h"
#include "sheets/bridge/UnoSession.h"

#include <com/sun/star/task/XJob.hpp>

#include <memory>

namespace tsl::uno {

// Our reader inside the suite, seen from here: one call reads a small file whole (type
// detection, loading the model, used areas, block reads, texts with "@", close), and a big
// one comes in chunks bounded in bytes.
class InSuiteReader {
public:
    // Null when the suite does not offer our reader (not registered, or it failed to load).
    static std::unique_ptr<InSuiteReader> create(std::shared_ptr<Session> session);

    InSuiteReader(std::shared_ptr<Session> session, css::uno::Reference<css::task::XJob> job);

    // Hands the file's contents to sink, in the run's order. False when the reader leaves
    // the file to the caller (not a spreadsheet it reads). Throws ReadFailure with the
    // failing step's label, after handing over what was read before; or ReadStopped.
    bool read(const QString& path, ReadSink& sink);

private:
    css::uno::Sequence<css::uno::Any> call(const char* action, const OUString& url, int line,
                                           bool deep = false);
    void closeQuietly() noexcept;

    std::shared_ptr<Session> session_;
    css::uno::Reference<css::task::XJob> job_;
};

}  // namespace tsl::uno
