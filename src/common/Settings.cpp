#include "common/Settings.h"

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <chrono>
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

// Reads that come close together share one store object: making one finds and checks four
// files, and a call of the tool reads some twenty settings as it starts. Made again for a read
// more than kReuseFor after it was made, so a change another process saves is seen as before.
constexpr auto kReuseFor = std::chrono::milliseconds(500);

struct HeldStore {
    std::unique_ptr<QSettings> store;
    std::chrono::steady_clock::time_point made;
};

// Never destroyed: Qt's own cache of the file may be gone by the time static objects are.
HeldStore& held() {
    static auto* h = new HeldStore;
    return *h;
}

QSettings& forReading() {
    HeldStore& h = held();
    const auto now = std::chrono::steady_clock::now();
    if (!h.store || now - h.made > kReuseFor) {
        h.store = open();
        h.made = now;
    }
    return *h.store;
}

}  // namespace

QString read(const QString& key, const QString& defaultValue) {
    const std::lock_guard lock(settingsMutex());
    return forReading().value(key, defaultValue).toString();
}

void write(const QString& key, const QString& value) {
    const std::lock_guard lock(settingsMutex());
    held().store.reset();
    auto s = open();
    s->setValue(key, value);
    s->sync();
}

std::chrono::milliseconds readSeconds(const QString& key, double defaultSeconds) {
    constexpr double kDay = 24 * 60 * 60;
    const QString text = read(key).trimmed();
    bool ok = false;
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
    if (!ok && digits.match(text).hasMatch() &&
        text.contains(QRegularExpression(QStringLiteral("[1-9]")))) {
        return maximum;
    }
    return defaultValue;
}

void useFile(const QString& iniPath) {
    const std::lock_guard lock(settingsMutex());
    held().store.reset();
    overridePath() = iniPath;
}

}  // namespace tsl::settings
