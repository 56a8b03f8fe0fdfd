#include "filelist/FilePattern.h"

#include <algorithm>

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

// Whether the ASCII name, folded, ends with the folded suffix.
bool endsWithFoldedAscii(const QString& name, const QString& suffix) {
    const qsizetype start = name.size() - suffix.size();
    if (start < 0) {
        return false;
    }
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        char16_t c = name.at(start + i).unicode();
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != suffix.at(i).unicode()) {
            return false;
        }
    }
    return true;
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
            if (a.startsWith(QLatin1Char('*')) && !hasWildcards(QStringView(a).mid(1))) {
                form.suffixOnly = true;
                form.suffix = a.mid(1);
                everyName_ = everyName_ || form.suffix.isEmpty();
            }
            forms_.push_back(form);
        }
    }
    allSuffixes_ = std::all_of(forms_.cbegin(), forms_.cend(),
                               [](const Form& form) { return form.suffixOnly; });
}

bool FilePatterns::matches(const QString& name) const {
    if (everyName_) {
        return true;
    }
    // An ASCII name folds to its lower case: its end is compared in place, without a folded
    // copy of every name of a walk.
    const bool ascii =
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii && allSuffixes_) {
        for (const Form& form : forms_) {
            if (endsWithFoldedAscii(name, form.suffix)) {
                return true;
            }
        }
        return false;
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
