#include "common/Settings.h"

#include <QSettings>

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

void useFile(const QString& iniPath) {
    overridePath() = iniPath;
}

}  // namespace tsl::settings
