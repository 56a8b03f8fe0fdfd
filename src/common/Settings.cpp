#include "common/Settings.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tsl::settings {

namespace {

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

}  // namespace

QString read(const QString& key, const QString& defaultValue) {
    auto s = open();
    return s->value(key, defaultValue).toString();
}

void write(const QString& key, const QString& value) {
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

int64_t readPositive(const QString& key, int64_t defaultValue) {
    bool ok = false;
    const qlonglong value = read(key).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : defaultValue;
}

void useFile(const QString& iniPath) {
    overridePath() = iniPath;
}

}  // namespace tsl::settings
