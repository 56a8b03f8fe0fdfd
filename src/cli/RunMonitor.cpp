/*
 * Keeps a run's figures and prints them. runStarted sets the clock and the file count,
 * addressWritten and fileFinished add to the counts, and runEnded prints the totals. The optional
 * progress line is erased before any stats line is printed, so the two never share a line of the
 * terminal. Stats and progress each work without the other.
 */
#include "cli/RunMonitor.h"

#include "common/FileNames.h"

namespace tsl::cli {

namespace {

QString seconds(double s) {
    return QString::number(s, 'f', 2) + QStringLiteral(" s");
}

}  // namespace

void RunTotals::add(const FileSummary& s) {
    ++files;
    // A failed file still counts among files, and once more among failed.
    failed += s.failed ? 1 : 0;
    sheets += s.sheets;
    cellsRead += s.cellsRead;
    found += s.found;
    added += s.added;
}

QString fileStatsLine(const FileSummary& s, int wholeCount) {
    // One .arg() for all: a %N in the path is not taken for a place of the line.
    return QStringLiteral("%1/%2 %3: %4sheets %5, cells %6, found %7, new %8, %9")
        .arg(QString::number(s.file), QString::number(wholeCount), s.path,
             s.failed ? QStringLiteral("failed, ") : QString(), QString::number(s.sheets),
             QString::number(s.cellsRead), QString::number(s.found), QString::number(s.added),
             seconds(s.seconds));
}

QString totalStatsLine(const RunTotals& t, double secs) {
    return QStringLiteral("total: files %1, failed %2, sheets %3, cells %4, found %5, new %6, %7")
        .arg(t.files)
        .arg(t.failed)
        .arg(t.sheets)
        .arg(t.cellsRead)
        .arg(t.found)
        .arg(t.added)
        .arg(seconds(secs));
}

QString internationalSkippedLine(int64_t count) {
    // For 1 this reads "1 international address skipped; --international reads them"; any other
    // count takes the plural.
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" international address skipped")
                       : QStringLiteral(" international addresses skipped")) +
           QStringLiteral("; --international reads them");
}

RunMonitor::RunMonitor(std::FILE* stats, std::unique_ptr<Progress> progress, Progress::Clock clock)
    : stats_(stats),
      progress_(std::move(progress)),
      clock_(clock ? std::move(clock) : Progress::Clock(Progress::steadySeconds)) {}

void RunMonitor::runStarted(int files) {
    start_ = clock_();
    files_ = files;
    if (progress_) {
        progress_->start();
        progress_->update(0, files_, 0, true);
    }
}

void RunMonitor::addressWritten() {
    ++written_;
    if (progress_) {
        // Not forced, so a burst of addresses redraws the line a few times a second at most; the
        // files shown are those finished.
        progress_->update(totals_.files, files_, written_);
    }
}

void RunMonitor::fileFinished(const FileSummary& summary, int wholeCount) {
    totals_.add(summary);
    if (stats_) {
        clearLine();
        // printableFileName is applied to the whole line, which holds the path.
        std::fprintf(stats_, "%s\n",
                     printableFileName(fileStatsLine(summary, wholeCount)).toUtf8().constData());
        std::fflush(stats_);
    }
    if (progress_) {
        progress_->update(totals_.files, files_, written_, true);
    }
}

void RunMonitor::runEnded(bool stopped) {
    // The line is erased even with no stats stream, so the terminal is left without it.
    clearLine();
    if (stats_) {
        QString line = totalStatsLine(totals_, clock_() - start_);
        if (stopped) {
            line += QStringLiteral(", stopped");
        }
        std::fprintf(stats_, "%s\n", line.toUtf8().constData());
        // The skipped-count line follows the total only when some were counted.
        if (internationalSkipped_ > 0) {
            std::fprintf(stats_, "%s\n",
                         internationalSkippedLine(internationalSkipped_).toUtf8().constData());
        }
        std::fflush(stats_);
    }
}

void RunMonitor::clearLine() {
    if (progress_) {
        progress_->clear();
    }
}

}  // namespace tsl::cli
