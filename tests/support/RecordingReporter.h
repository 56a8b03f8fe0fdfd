#pragma once

#include "common/ErrorReport.h"

#include <vector>

namespace tsl::test {

// Keeps every error report instead of showing it, for as long as it lives.
class RecordingReporter final : public ErrorReporter {
public:
    RecordingReporter() { setErrorReporter(this); }
    ~RecordingReporter() override { setErrorReporter(nullptr); }
    RecordingReporter(const RecordingReporter&) = delete;
    RecordingReporter& operator=(const RecordingReporter&) = delete;
    void report(const ErrorReport& r) override { reports.push_back(r); }
    std::vector<ErrorReport> reports;
};

}  // namespace tsl::test
