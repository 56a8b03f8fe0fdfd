/*
 * Keeps the process-wide error reporter and builds the text of reports. Trap::fail counts a
 * failure and hands an ErrorReport to the reporter that setErrorReporter last installed. When none
 * was installed, or nullptr was given, a built-in reporter prints one line to stderr.
 * describeCurrentException turns the exception being handled into the description.
 */
#include "common/ErrorReport.h"

#include "common/FileNames.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"

#include <cstdio>
#include <new>

namespace tsl {

namespace {

class StderrReporter final : public ErrorReporter {
public:
    void report(const ErrorReport& r) override {
        QString line = r.location + QStringLiteral(" at line ") + QString::number(r.line) +
                       QStringLiteral(": ") + r.description;
        // A CR or LF in the location or description would split the report over several lines, so
        // each becomes a space before printing.
        line.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A file name's bytes that are not UTF-8 are shown as \xHH.
        std::fprintf(stderr, "%s\n", printableFileName(line).toUtf8().constData());
        std::fflush(stderr);
    }
};

StderrReporter defaultReporter;
// Points at the stderr reporter until setErrorReporter installs another; the pointee is never
// owned or deleted here.
ErrorReporter* currentReporter = &defaultReporter;

}  // namespace

QString supportAddress() {
    return settings::read(QString::fromLatin1(settings::kSupportAddress),
                          QString::fromLatin1(settings::kSupportAddressDefault));
}

QString formatErrorReport(const ErrorReport& r) {
    return r.description + QStringLiteral("\r\n") + QStringLiteral("in ") + r.prefix + r.location +
           QStringLiteral(" ") + QStringLiteral("at line ") + QString::number(r.line) +
           QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ") +
           supportAddress();
}

ErrorReporter& errorReporter() {
    return *currentReporter;
}

void setErrorReporter(ErrorReporter* reporter) {
    currentReporter = reporter ? reporter : &defaultReporter;
}

QString describeCurrentException() {
    try {
        // Rethrows the exception being handled so its type can be matched; bad_alloc is caught
        // before std::exception because it derives from it.
        throw;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

Trap::Trap(QString location, QString prefix)
    : location_(std::move(location)), prefix_(std::move(prefix)) {}

void Trap::fail(int line, const QString& description) {
    ++failures_;
    errorReporter().report(ErrorReport{description, location_, line, prefix_});
}

}  // namespace tsl
