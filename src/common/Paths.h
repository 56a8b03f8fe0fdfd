#pragma once

#include <QString>

namespace tsl {

// True when the file system can report the last-modified time of path (file or folder).
// Never throws.
bool PathExists(const QString& path) noexcept;

// The folder that holds the program's executable (no trailing separator, except a root).
// Tests may point it elsewhere with setProgramFolder.
QString programFolder();
void setProgramFolder(const QString& folder);

// programFolder() joined with a relative name, e.g. besideProgram("Samples").
QString besideProgram(const QString& relative);

// A file or folder that belongs to the program, e.g. dataFile("Samples"): beside the program
// when it is there (a build folder, a portable copy, a user's own skin), else in the data
// folder of the prefix the program is installed in (<prefix>/share/tessaloom), found from the
// program folder. When neither exists, the path beside the program.
QString dataFile(const QString& relative);

// The same for architecture-dependent files (libraries loaded at run time): beside the
// program, else <prefix>/<libdir>/tessaloom.
QString libFile(const QString& relative);

}  // namespace tsl
