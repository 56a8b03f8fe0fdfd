/*
 * Case-insensitive "*" and "?" name matching. MatchesPattern checks a single pattern. FilePatterns
 * prepares a list once for repeated checks. Both fold case and let a pattern ending in ".*" also
 * match the name without that ending, so "readme.*" matches "README". FilePatterns turns "*suffix"
 * patterns into endsWith tests. A bare "*", or "*.*" through its chopped alternative, matches
 * every name.
 */
#include "filelist/FilePattern.h"

namespace tsl {

namespace {

// Iterative wildcard match with one backtrack point (the last "*"), linear in practice.
bool wildcardMatch(const QString& name, const QString& pattern) {
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        // Records the latest star and where in the name it began; an earlier star is never
        // returned to.
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

bool hasWildcards(QStringView text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

}  // namespace

bool MatchesPattern(const QString& name, const QString& pattern) {
    const QString folded = name.toCaseFolded();
    const QString pat = pattern.toCaseFolded();
    if (wildcardMatch(folded, pat)) {
        return true;
    }
    // "readme.*" is retried as "readme" for names without an extension.
    if (pat.endsWith(QLatin1String(".*"))) {
        return wildcardMatch(folded, pat.chopped(2));
    }
    return false;
}

FilePatterns::FilePatterns(const QStringList& patterns) {
    for (const QString& pattern : patterns) {
        const QString folded = pattern.toCaseFolded();
        QStringList alternatives{folded};
        if (folded.endsWith(QLatin1String(".*"))) {
            alternatives.append(folded.chopped(2));
        }
        for (const QString& a : alternatives) {
            Form form;
            form.folded = a;
            // "*.txt" becomes the suffix ".txt". "*a?b" keeps full matching because wildcards
            // follow the first star.
            if (a.startsWith(QLatin1Char('*')) && !hasWildcards(QStringView(a).mid(1))) {
                form.suffixOnly = true;
                form.suffix = a.mid(1);
                everyName_ = everyName_ || form.suffix.isEmpty();
            }
            forms_.push_back(form);
        }
    }
}

bool FilePatterns::matches(const QString& name) const {
    // Set when any form had an empty suffix, so every name matches without folding.
    if (everyName_) {
        return true;
    }
    const QString folded = name.toCaseFolded();
    for (const Form& form : forms_) {
        if (form.suffixOnly ? folded.endsWith(form.suffix) : wildcardMatch(folded, form.folded)) {
            return true;
        }
    }
    return false;
}

}  // namespace tsl
