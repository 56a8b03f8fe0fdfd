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
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool MatchesPattern(const QString& name, const QString& pattern) {
    const QString folded = name.toCaseFolded();
    const QString pat = pattern.toCaseFolded();
    if (wildcardMatch(folded, pat)) {
        return true;
    }
    if (pat.endsWith(QLatin1String(".*"))) {
        return wildcardMatch(folded, pat.chopped(2));
    }
    return false;
}

}  // namespace tsl
