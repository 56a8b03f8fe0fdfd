#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Finding e-mail addresses in one cell text.
namespace tsl {

// Called before each candidate so that the user interface can process pending events.
// It may throw to abandon the scan (the program is ending); that is not reported.
using LetUiThrough = std::function<void()>;

// How the scanner tells addresses.
struct ScanOptions {
    // Also addresses with letters beyond ASCII (IsValidInternationalEmail); they are returned
    // as found and compared by Unicode case folding.
    bool international = false;
};

// The run-wide set of lower-cased addresses already found.
class SeenAddresses {
public:
    bool Exists(const QString& key) const { return keys_.contains(key); }
    void Add(const QString& key) { keys_.insert(key); }
    qsizetype size() const { return keys_.size(); }

    // The international addresses a scan without that option passed over, by their keys.
    void addSkipped(const QString& key) { skipped_.insert(key); }
    qsizetype skippedInternational() const { return skipped_.size(); }

private:
    QSet<QString> keys_;
    QSet<QString> skipped_;
};

// The key an address is kept under: A to Z lowered, nothing else changed; an address with
// letters beyond ASCII (international ones only) is case-folded whole.
QString SeenKey(const QString& address);

// The module-level set that the scanner and the extraction run share.
SeenAddresses& seenAddresses();
// Replaces it by a new, empty set.
void renewSeenAddresses();

// Replaces each of the 27 punctuation characters by one space; same length.
QString BlankPunctuation(QString text);
// Cuts at CR LF, tab, CR, LF, space and the Unicode spaces (no-break space, U+2000 to U+200A,
// U+202F, U+205F, U+3000, line and paragraph separators); keeps the pieces holding both "@"
// and ".", in text order. A lone LF cuts too, so that the lines of a multi-line cell are read
// apart; a no-break space is a space to whoever typed it.
QStringList SplitCandidates(const QString& blanked);
// Whole-candidate match of the address pattern: case-sensitive, "$" only at the very end,
// linear in the candidate's length.
bool IsValidEmail(const QString& candidate);

// The new addresses in text, in order of first appearance, letter case kept. Adds their
// keys to seenAddresses(). Errors go to the error report (ExtractEmails.ExtractEmailToArray).
// validCount, when given, is increased by every valid address met, new or not. Without the
// international option, the international addresses met are noted in seenAddresses() as
// skipped, so that a run can say how many it passed over.
QStringList ExtractEmailToArray(const QString& text, const LetUiThrough& letUiThrough = {},
                                int64_t* validCount = nullptr, const ScanOptions& options = {});

}  // namespace tsl
