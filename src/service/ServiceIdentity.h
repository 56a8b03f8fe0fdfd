#pragma once

#include <QString>
#include <QStringList>

// What a client and the service must share for the service to read as the client would read
// alone: the same program (its version and its build), and the same settings and environment
// where they reach the reading.
namespace tsl::service {

// "VERSION build HEX": the build's identifier from the program's own notes, where it has one.
QString programIdentity(const QString& version);

// One "NAME=value" line for each setting the reading depends on, and for each variable of
// the environment that reaches the suites' reading (locale, time zone, which suite).
QString readingSettings();

// The names whose lines differ between two readingSettings().
QStringList differingSettings(const QString& ours, const QString& theirs);

}  // namespace tsl::service
