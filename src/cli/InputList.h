#pragma once

#include "cli/options/CliOptions.h"

#include <QStringList>

#include <atomic>

// The whole list of files a command names: its PATH arguments, then the paths of each
// --files-from list, every folder replaced by the files found in it.
namespace tsl::cli {

struct InputList {
    QStringList files;
    QString error;         // a list that cannot be read: nothing is run
    bool stopped = false;  // interrupted while building it
};

// stop (or nullptr) ends the building; wakeFd (or -1) ends a wait for standard input.
InputList buildInputList(const CliOptions& options, const std::atomic<bool>* stop = nullptr,
                         int wakeFd = -1);

// Puts the files of one folder walk in the order of a walk level by level that lists each
// folder by name, byte by byte: fewer folders deep first, then folder by folder, then by name.
void sortFolderListing(QStringList& files);

// The paths of a list: one per line (or NUL-separated), empty entries skipped.
QStringList splitList(const QByteArray& bytes, bool nullSeparated);

// The files a folder gives, walked as the window's folder scan walks: every depth, the
// folder's own files first, then level by level; the folder file rule applied. In a fixed
// order (sortFolderListing), whatever the order of the directory listings.
QStringList filesInFolder(const QString& folder, const QStringList& extensions,
                          const std::atomic<bool>* stop = nullptr);

}  // namespace tsl::cli
