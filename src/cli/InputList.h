#pragma once

#include "cli/options/CliOptions.h"

#include <QStringList>

#include <atomic>

// The whole list of files a command names: its PATH arguments, then the paths of each
// --files-from list, every folder replaced by the files found in it.
namespace tsl::cli {

struct InputList {
    QStringList files;
    QStringList refused;   // "FOLDER: reason" for each folder that could not be entered
    QString error;         // a list that cannot be read: nothing is run
    bool stopped = false;  // interrupted while building it
};

// stop (or nullptr) ends the building; wakeFd (or -1) ends a wait for standard input.
InputList buildInputList(const CliOptions& options, const std::atomic<bool>* stop = nullptr,
                         int wakeFd = -1);

// The paths of a list: one per line (or NUL-separated), empty entries skipped.
QStringList splitList(const QByteArray& bytes, bool nullSeparated);

// The files a folder gives, walked as the window's folder scan walks: every depth, the
// folder's own files first, then level by level, each folder by name byte by byte; the
// folder file rule applied. refused (or nullptr) gets "FOLDER: reason" for each folder that
// could not be entered.
QStringList filesInFolder(const QString& folder, const QStringList& extensions,
                          const std::atomic<bool>* stop = nullptr, QStringList* refused = nullptr);

}  // namespace tsl::cli
