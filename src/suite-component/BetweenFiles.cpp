#include "BetweenFiles.h"

#include "sheets/workbook/ModelLoading.h"

#include <utility>

namespace tsl::reader {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;

BetweenFiles::BetweenFiles(Reference<css::uno::XComponentContext> context)
    : context_(std::move(context)) {}

BetweenFiles::~BetweenFiles() {
    wait();
    uno::closeModel(Reference<css::lang::XComponent>(fresh_, UNO_QUERY));
}

void BetweenFiles::wait() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void BetweenFiles::afterFile(Reference<css::lang::XComponent> model) {
    wait();
    if (fresh_.is()) {
        // One is still there (the last file was not ours to load): only the close to do.
        uno::closeModel(model);
        return;
    }
    try {
        worker_ = std::thread([this, done = std::move(model)]() mutable {
            uno::closeModel(done);
            done.clear();
            try {
                fresh_ = uno::newSpreadsheetModel(context_);
            } catch (...) {
                // The next load makes its own.
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: as before, all on the caller's.
        uno::closeModel(model);
    }
}

Reference<css::frame::XLoadable> BetweenFiles::takeFreshModel() {
    wait();
    return std::exchange(fresh_, Reference<css::frame::XLoadable>());
}

}  // namespace tsl::reader
