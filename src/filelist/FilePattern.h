#pragma once

#include <QString>

namespace tsl {

// Matches a file name against a pattern such as "*.ods" without regard to letter case:
// "*" stands for any run of characters, "?" for any one. A pattern ending in ".*" also
// matches names without a dot, so "*.*" matches every name.
bool MatchesPattern(const QString& name, const QString& pattern);

}  // namespace tsl
