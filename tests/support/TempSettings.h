#pragma once

#include "common/Settings.h"

#include <QTemporaryDir>

namespace tsl::test {

// Points the settings store at a fresh temporary file for the lifetime of this object.
class TempSettings {
public:
    TempSettings() { tsl::settings::useFile(dir_.filePath("settings.ini")); }
    ~TempSettings() { tsl::settings::useFile(QString()); }
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;
    QString path() const { return dir_.filePath("settings.ini"); }

private:
    QTemporaryDir dir_;
};

}  // namespace tsl::test
