#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tsl {

// Matches a file name against a pattern such as "*.ods" without regard to letter case:
// "*" stands for any run of characters, "?" for any one. A pattern ending in ".*" also
// matches names without a dot, so "*.*" matches every name.
bool MatchesPattern(const QString& name, const QString& pattern);

// Several patterns made ready once, for matching the many names of a folder walk: a name
// matches when it matches any of them, as MatchesPattern tells.
class FilePatterns {
public:
    explicit FilePatterns(const QStringList& patterns);

    bool matches(const QString& name) const;
    bool matchesEveryName() const { return everyName_; }

private:
    struct Form {
        QString folded;  // the whole pattern, folded
        QString suffix;  // "*" followed by this, without wildcards: only the end is compared
        bool suffixOnly = false;
    };
    std::vector<Form> forms_;
    bool everyName_ = false;
};

}  // namespace tsl
