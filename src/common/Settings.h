#pragma once

#include <QString>

// The per-user settings store: application "Brovantis", section "Tessaloom", text values.
namespace tsl::settings {

// The stored value, or defaultValue when the key is absent.
QString read(const QString& key, const QString& defaultValue = QString());
// Creates or replaces the value.
void write(const QString& key, const QString& value);
// Points the store at an INI file of its own (tests); an empty path restores the user's store.
void useFile(const QString& iniPath);

}  // namespace tsl::settings
