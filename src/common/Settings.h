#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// The per-user settings store: application "Brovantis", section "Tessaloom", text values.
namespace tsl::settings {

// The stored value, or defaultValue when the key is absent.
QString read(const QString& key, const QString& defaultValue = QString());
// Creates or replaces the value.
void write(const QString& key, const QString& value);
// A time bound in seconds: defaultSeconds when the key is absent or empty. A value that is not
// a positive finite number ("0", "inf", "none"...), or is more than a day, means a day.
std::chrono::milliseconds readSeconds(const QString& key, double defaultSeconds);
// A positive whole number: defaultValue when the key is absent or holds anything else; a
// number outside minimum..maximum is taken as the nearer of the two.
int64_t readPositive(const QString& key, int64_t defaultValue, int64_t minimum = 1,
                     int64_t maximum = int64_t{1} << 40);
// Points the store at an INI file of its own (tests); an empty path restores the user's store.
void useFile(const QString& iniPath);

}  // namespace tsl::settings
