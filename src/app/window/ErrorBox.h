#pragma once

#include "common/ErrorReport.h"

#include <functional>

namespace tsl {

// Shows each error report in a message box titled "Application Error" with the
// exclamation icon, through the dialog interface. Silent once quiet() says so (the
// program is ending).
class ErrorBox final : public ErrorReporter {
public:
    explicit ErrorBox(std::function<bool()> quiet = {}) : quiet_(std::move(quiet)) {}
    void report(const ErrorReport& report) override;

private:
    std::function<bool()> quiet_;
};

}  // namespace tsl
