#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The folder walk and file listing shared by the folder scan and dropped folders.
namespace tsl {

// Called once per folder examined and once per subfolder listed, so that the window can
// process pending events. Returns false once the walk should stop (the program is ending).
using WalkYield = std::function<bool()>;

// Told of each folder the walk could not enter (its listing was refused, or failed for another
// reason than its having gone), with the path (no trailing "/") and the error number. The
// window's scan passes none and stays silent; the command line reports them.
using WalkRefused = std::function<void(const QString& folder, int error)>;

inline constexpr const char* kWalkLocation = "AddFolder.GetSubDirectories2016";
inline constexpr const char* kWalkLocationPrefix = "Corvessa2021/08/31.";

// True when path is an existing regular file (links followed) that does not live on a kernel
// pseudo file system. False for folders, devices, pipes, sockets, missing paths, any failure.
bool IsExistingFile(const QString& path) noexcept;

// True when path is (or links to) a folder; false when not or when it cannot be examined.
bool IsDirectory(const QString& path) noexcept;

// True for a name that cannot be carried through a path safely: control characters
// (below 32 and 127 to 159), "?" and bytes that are not valid text (shown as U+FFFD).
bool HasOddCharacters(const QString& name);

// The bare names of the regular files directly in folder that match pattern, by name byte by
// byte (as LC_ALL=C ls sorts). Empty when the folder cannot be listed.
QStringList FindFiles(const QString& folder, const QString& pattern);

// The folder file rule: name does not start with "~", folder/name is an existing file and
// its attributes are not exactly hidden + archive.
bool PassesFolderFileRule(const QString& folder, const QString& name);

// Appends to folders (each ending in "/") every walkable folder below them, level by level:
// the starting folders first, then every folder one level down, and so on; within a level,
// folder by folder as the level above, and each folder's subfolders by name byte by byte, so
// that the order is the same on every machine whatever the order of the directory listings.
// A folder that cannot be listed (permission denied, gone) is dropped (and told to refused);
// protected folders are not walked into; a folder reached again through a link or bind mount
// is walked once, under the name reached first. Returns false when the yield asked to stop.
bool GetSubDirectories2016(QStringList& folders, const WalkYield& yield = {},
                           const WalkRefused& refused = {});

// The whole walk-and-list for one chosen folder: the paths (folder, "/", name) of every file
// that matches pattern and passes the folder file rule, the chosen folder's files first, then
// level by level, each folder's files by name byte by byte. Each folder is read once.
QStringList CollectFolderFiles(const QString& folder, const QString& pattern,
                               const WalkYield& yield = {});
// The same for files that match any of patterns; refused is told of the folders that could
// not be entered.
QStringList CollectFolderFiles(const QString& folder, const QStringList& patterns,
                               const WalkYield& yield, const WalkRefused& refused);

// Joins a folder and a name with exactly one "/" between them.
QString JoinPath(const QString& folder, const QString& name);

}  // namespace tsl
