#include "cli/Progress.h"

#include <chrono>
#include <cmath>

namespace tsl::cli {

namespace {

constexpr double kRedrawSeconds = 0.2;
// The first files carry the warm-up of the suites: no estimate from fewer, or sooner.
constexpr int kEstimateAfterFiles = 3;
constexpr double kEstimateAfterSeconds = 3.0;

}  // namespace

double Progress::steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(std::FILE* terminal, Clock clock)
    : terminal_(terminal),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)),
      start_(clock_()) {}

void Progress::start() {
    start_ = clock_();
}

QString Progress::timeLeft(int done, int total, double elapsed) {
    if (done < kEstimateAfterFiles || elapsed < kEstimateAfterSeconds || done >= total) {
        return QString();
    }
    // The files read so far are taken as a fair sample of those to come.
    const auto left = static_cast<long long>(std::llround(elapsed / done * (total - done)));
    if (left < 60) {
        return QStringLiteral("about %1 s left").arg(left);
    }
    if (left < 3600) {
        return QStringLiteral("about %1 min %2 s left")
            .arg(left / 60)
            .arg(left % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("about %1 h %2 min left")
        .arg(left / 3600)
        .arg(left % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString Progress::text(int done, int total, int64_t addresses, double elapsed) {
    QString line =
        QStringLiteral("%1 of %2 files, %3 addresses").arg(done).arg(total).arg(addresses);
    const QString left = timeLeft(done, total, elapsed);
    if (!left.isEmpty()) {
        line += QStringLiteral(", ") + left;
    }
    return line;
}

void Progress::update(int done, int total, int64_t addresses, bool force) {
    const double now = clock_();
    if (!force && shown_ && now - lastDrawn_ < kRedrawSeconds) {
        return;
    }
    lastDrawn_ = now;
    const QByteArray line = text(done, total, addresses, now - start_).toUtf8();
    // Back to the line's start and erase it, then the new text without a line end.
    std::fprintf(terminal_, "\r\033[K%s", line.constData());
    std::fflush(terminal_);
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) {
        return;
    }
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}

}  // namespace tsl::cli
