#pragma once

#include "common/ErrorReport.h"
#include "extraction/ExtractEmails.h"
#include "extraction/ExtractionRun.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"

#include <QSet>
#include <QStringList>

#include <cstdint>
#include <ostream>
#include <tuple>
#include <vector>

// Everything a run shows its host, and the same worked out by reading the files one at a
// time on one suite, straight through OfficeSuite::readFile: what any run must give.
namespace tsl::test {

struct RunOutcome {
    using Place = std::tuple<int, QString, int32_t, QString, int32_t, int32_t>;
    // file, path, sheets, cells read, found, added, failed (not the seconds)
    using Summary = std::tuple<int, QString, int32_t, int64_t, int64_t, int64_t, bool>;
    using Report = std::tuple<QString, QString, int>;  // description, location, line

    QStringList results;
    std::vector<Place> places;
    std::vector<Summary> summaries;
    std::vector<Report> reports;
    QStringList messages;

    bool operator==(const RunOutcome&) const = default;
};

inline void PrintTo(const RunOutcome& o, std::ostream* os) {
    *os << o.results.size() << " results, " << o.reports.size() << " reports, "
        << o.summaries.size() << " summaries; results:";
    for (const QString& r : o.results) {
        *os << ' ' << r.toStdString();
    }
    *os << "; reports:";
    for (const auto& [description, location, line] : o.reports) {
        *os << " [" << line << ' ' << description.toStdString() << ']';
    }
}

inline RunOutcome::Place placeOf(const FoundAt& w) {
    return {w.file, w.path, w.sheet, w.sheetName, w.row, w.column};
}

inline RunOutcome::Summary summaryOf(const FileSummary& s) {
    return {s.file, s.path, s.sheets, s.cellsRead, s.found, s.added, s.failed};
}

// The text FileAt fails with for the positions a host is told to fail.
inline QString fileAtFailure(int i) {
    return QStringLiteral("Entry %1 is not there.").arg(i);
}

// A window stand-in that keeps all a run shows it.
class RecordingHost : public RunHost {
public:
    QStringList files;
    QSet<int> failingFileAt;  // FileAt of these positions throws
    RunOutcome outcome;

    int FileCount() override { return static_cast<int>(files.size()); }
    QString FileAt(int i) override {
        if (failingFileAt.contains(i)) {
            throw Error(fileAtFailure(i));
        }
        return files.at(i - 1);
    }
    void clearResults() override { outcome.results.clear(); }
    void appendResult(const QString& a) override { outcome.results.append(a); }
    void appendResultAt(const QString& a, const FoundAt& where) override {
        outcome.places.push_back(placeOf(where));
        appendResult(a);
    }
    void fileFinished(const FileSummary& s) override { outcome.summaries.push_back(summaryOf(s)); }
    void setBusy(bool) override {}
    void showMessage(const QString& t) override { outcome.messages.append(t); }
};

// Runs run over host's files and returns what it showed, error reports included.
inline RunOutcome recordRun(ExtractionRun& run, RecordingHost& host) {
    RecordingReporter reporter;
    run.start(host);
    RunOutcome out = host.outcome;
    for (const ErrorReport& r : reporter.reports) {
        out.reports.emplace_back(r.description, r.location, r.line);
    }
    return out;
}

namespace detail {

class OneAtATimeSink final : public ReadSink {
public:
    OneAtATimeSink(RunOutcome& out, FileSummary& summary) : out_(out), summary_(summary) {
        where_.file = summary.file;
        where_.path = summary.path;
    }
    void sheetStarted(int32_t index, const QString& name) override {
        ++summary_.sheets;
        where_.sheet = index;
        where_.sheetName = name;
    }
    void cellsRead(std::vector<CellText>& cells, int64_t cellCount) override {
        summary_.cellsRead += cellCount;
        for (const CellText& cell : cells) {
            where_.row = cell.row;
            where_.column = cell.column;
            for (const QString& a : ExtractEmailToArray(cell.text, {}, &summary_.found)) {
                ++summary_.added;
                out_.results.append(a);
                out_.places.push_back(placeOf(where_));
            }
        }
    }

private:
    RunOutcome& out_;
    FileSummary& summary_;
    FoundAt where_;
};

}  // namespace detail

// The files read one after the other on suite, each to its end before the next begins.
inline RunOutcome oneAtATime(OfficeSuite& suite, const QStringList& files,
                             const QSet<int>& failingFileAt = {}) {
    RunOutcome out;
    renewSeenAddresses();
    for (int i = 1; i <= files.size(); ++i) {
        FileSummary summary;
        summary.file = i;
        int line = 116;
        QString description;
        try {
            if (failingFileAt.contains(i)) {
                throw Error(fileAtFailure(i));
            }
            summary.path = files.at(i - 1);
            detail::OneAtATimeSink sink(out, summary);
            suite.readFile(summary.path, sink);
        } catch (const ReadFailure& failure) {
            summary.failed = true;
            line = failure.line();
            description = describeCurrentException();
        } catch (...) {
            summary.failed = true;
            description = describeCurrentException();
        }
        if (summary.failed) {
            out.reports.emplace_back(summary.path.isEmpty()
                                         ? description
                                         : summary.path + QStringLiteral(": ") + description,
                                     QStringLiteral("Form1.PushButton2_Click"), line);
        }
        out.summaries.push_back(summaryOf(summary));
    }
    renewSeenAddresses();
    out.messages = QStringList{QStringLiteral("Done.")};
    return out;
}

}  // namespace tsl::test
