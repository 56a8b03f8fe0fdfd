#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

namespace tsl {

// An error raised by any of our own routines; the text is what the user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& description) : std::runtime_error(description.toStdString()) {}
};

inline constexpr const char* kErrorReportTitle = "Application Error";
inline constexpr const char* kDefaultLocationPrefix = "Quorvane2021/08/31.";

// What one failing statement of a handler shows.
struct ErrorReport {
    QString description;
    QString location;  // e.g. "Form1.PushButton2_Click"
    int line = 0;      // line label of the failing statement
    QString prefix = QString::fromLatin1(kDefaultLocationPrefix);
};

// The support address shown in every report (setting "SupportAddress").
QString supportAddress();

// The message text: description, CR LF, "in " prefix location " ", "at line " label,
// CR CR, "Please email screenshot of this message to " address.
QString formatErrorReport(const ErrorReport& report);

// Shows (or prints) reports. The window installs one that opens a message box.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const ErrorReport& report) = 0;
};

// The process-wide reporter; by default one that writes a single line to stderr.
ErrorReporter& errorReporter();
// Installs a reporter (nullptr restores the default). The caller keeps ownership.
void setErrorReporter(ErrorReporter* reporter);

// Describes whatever is being thrown right now (call inside a catch block).
QString describeCurrentException();

// Runs a handler's labelled steps: a failing step is reported with its label and the
// handler goes on with the next step.
class Trap {
public:
    explicit Trap(QString location, QString prefix = QString::fromLatin1(kDefaultLocationPrefix));

    // Runs f; on an exception reports it under `line` and returns false.
    template <class F>
    bool step(int line, F&& f) {
        try {
            std::forward<F>(f)();
            return true;
        } catch (...) {
            fail(line, describeCurrentException());
            return false;
        }
    }

    void fail(int line, const QString& description);
    int failures() const { return failures_; }
    const QString& location() const { return location_; }

private:
    QString location_;
    QString prefix_;
    int failures_ = 0;
};

}  // namespace tsl
