/*
 * Reads and writes text settings in an INI store under the group Tessaloom, either the per-user
 * file or one named by useFile. Each call opens a fresh QSettings under one process-wide mutex and
 * drops it on return; readSeconds and readPositive turn read's text into bounded numbers.
 */
#include "common/Settings.h"

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace tsl::settings {

namespace {

// QSettings objects of one file share Qt's cache of it: the suites' threads read settings
// while they start side by side.
std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

QString& overridePath() {
    static QString path;
    return path;
}

// Entering the group here makes every key relative to it; a path set by useFile replaces the
// per-user location.
std::unique_ptr<QSettings> open() {
    std::unique_ptr<QSettings> s;
    if (!overridePath().isEmpty()) {
        s = std::make_unique<QSettings>(overridePath(), QSettings::IniFormat);
    } else {
        s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("Brovantis"), QStringLiteral("Brovantis"));
    }
    s->beginGroup(QStringLiteral("Tessaloom"));
    return s;
}

}  // namespace

QString read(const QString& key, const QString& defaultValue) {
    const std::lock_guard lock(settingsMutex());
    auto s = open();
    return s->value(key, defaultValue).toString();
}

void write(const QString& key, const QString& value) {
    const std::lock_guard lock(settingsMutex());
    auto s = open();
    s->setValue(key, value);
    // sync flushes to the file while the lock is still held.
    s->sync();
}

std::chrono::milliseconds readSeconds(const QString& key, double defaultSeconds) {
    constexpr double kDay = 24 * 60 * 60;
    const QString text = read(key).trimmed();
    bool ok = false;
    // Empty text with default 120 gives 120000 ms; "0.0004" gives ceil(0.4) = 1 ms; "abc", "0" or
    // "-3" give a day, 86400000 ms.
    double seconds = text.isEmpty() ? defaultSeconds : text.toDouble(&ok);
    if (!text.isEmpty() && (!ok || !std::isfinite(seconds) || seconds <= 0)) {
        seconds = kDay;
    }
    seconds = std::min(seconds, kDay);
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

int64_t readPositive(const QString& key, int64_t defaultValue, int64_t minimum, int64_t maximum) {
    const QString text = read(key).trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (ok && value > 0) {
        return std::clamp<int64_t>(value, minimum, maximum);
    }
    // Digits past what a whole number holds: as large as allowed.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    // Only digits, at least one nonzero, yet toLongLong failed: "99999999999999999999" returns
    // maximum, while "0", "-5" or "abc" fall to defaultValue.
    if (!ok && digits.match(text).hasMatch() &&
        text.contains(QRegularExpression(QStringLiteral("[1-9]")))) {
        return maximum;
    }
    return defaultValue;
}

void useFile(const QString& iniPath) {
    overridePath() = iniPath;
}

}  // namespace tsl::settings
