#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// The settings the programs read, with their defaults: what --help and the manual pages tell
// is this table, and the readers take their keys and defaults from here.
namespace tsl::settings {

inline constexpr const char* kLoadTimeoutSeconds = "LoadTimeoutSeconds";
inline constexpr double kLoadTimeoutDefault = 120;
inline constexpr const char* kStartTimeoutSeconds = "StartTimeoutSeconds";
inline constexpr double kStartTimeoutDefault = 60;
inline constexpr const char* kRestartAfterFiles = "RestartAfterFiles";
inline constexpr int64_t kRestartAfterFilesDefault = 1000;
inline constexpr const char* kSuiteMemoryLimitMB = "SuiteMemoryLimitMB";
inline constexpr const char* kSuites = "Suites";
inline constexpr const char* kOfficePath = "OfficePath";
inline constexpr const char* kServiceIdleSeconds = "ServiceIdleSeconds";
inline constexpr double kServiceIdleDefault = 300;
inline constexpr const char* kSupportAddress = "SupportAddress";
inline constexpr const char* kSupportAddressDefault = "support@tessaloom.example";
// The highest "Suites" a user may set.
inline constexpr int kSuitesMax = 4;
// The recorded sample files, and the key they are kept with.
inline constexpr const char* kSnapshot = "Snapshot";
inline constexpr const char* kSnapshotKey = "SnapshotKey";
inline constexpr const char* kSnapshotKeyDefault = "marigold";

struct SettingInfo {
    QString key;
    QString defaultText;  // as a person reads it; empty when there is none
    QString meaning;
    bool writtenByProgram = false;  // the window keeps it; the others only the user sets
};

// Every setting, in the order the manual page lists them.
QList<SettingInfo> settingsTable();

// Where the settings live for the current user (an INI file), as shown to a person.
inline constexpr const char* kSettingsFileShown = "~/.config/Brovantis/Brovantis.ini";

}  // namespace tsl::settings
