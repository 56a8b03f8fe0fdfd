#pragma once

#include <QString>

// The folders we keep the suites' profiles and working copies in. A suite running with our
// rights loads whatever its profile holds (settings, macros), and we remove what it leaves:
// so a folder of ours is trusted only where nobody else could have put anything in it, or
// swap it or one of the folders above it for a link to somewhere else. Every folder on the
// way from "/" must belong to us or to root and be writable by nobody else (unless, like
// /tmp, it is sticky); ours are made 0700 and never reached through a symbolic link.
namespace tsl {

// The folder the suites' profiles live in: the usual one in the user's cache folder
// (~/.cache/Brovantis/Tessaloom) when it passes the rule above and can be written; else,
// without touching it, a private 0700 folder made for this run only in TMPDIR (or /tmp),
// removed when the program ends, with one warning line that says why. Throws
// SuiteFolderError when neither can be had.
QString suiteCacheFolder();

// The usual folder, as the user's settings name it, whether it can be used or not.
QString usualSuiteCacheFolder();

// Makes folder 0700, with its missing parents, through descriptors of folders checked on
// the way; throws SuiteFolderError naming the folder that is in the way and why.
void makeOwnFolder(const QString& folder);

// Removes what folder holds (emptyOwnFolder) or the folder itself too (removeOwnFolder),
// only once the way to it passes the rule above, and only through descriptors: a link
// inside is removed, never followed, and nothing on another file system is entered. True
// when nothing is left (a folder that is not there is fine).
bool emptyOwnFolder(const QString& folder);
bool removeOwnFolder(const QString& folder);

// This run's private folder, empty when there is none.
QString runFolder();
// The warning line said when that folder was made, empty when there is none.
QString runFolderNotice();
// Removes this run's private folder, if any. Async-signal-safe: a terminating signal's
// handler calls it once the suites are killed; it also runs when the program exits.
void removeRunFolderNow() noexcept;

}  // namespace tsl
