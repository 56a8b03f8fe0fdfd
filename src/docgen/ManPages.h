#pragma once

#include <QString>

// The manual pages of both programs, in roff, made from the programs' own tables: options,
// formats, exit statuses, settings and their defaults.
namespace tsl::docgen {

// date: "2026-12-13"; version: "0.1".
QString extractManPage(const QString& date, const QString& version);
QString windowManPage(const QString& date, const QString& version);

// Text made safe for roff: backslashes, hyphens, and a line that would start with a dot.
QString roff(const QString& text);

}  // namespace tsl::docgen
