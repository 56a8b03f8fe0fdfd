#pragma once

#include <QString>

#include <string>
#include <vector>

namespace tsl {

// The environment a suite process starts with: ours, except that its PATH holds only the
// suite's own program folder (no gpg, gpgconf or paperconf to spawn: the signature check
// would start five gpg processes on the first load, for nothing a cell shows) and its
// temporary files go to tempFolder, inside its own profile.
std::vector<std::string> suiteEnvironment(const QString& programFolder, const QString& tempFolder);

}  // namespace tsl
