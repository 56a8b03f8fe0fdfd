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

// The run-wide set of lower-cased addresses already found.
class SeenAddresses {
public:
    bool Exists(const QString& key) const { return keys_.contains(key); }
    void Add(const QString& key) { keys_.insert(key); }
    qsizetype size() const { return keys_.size(); }

private:
    QSet<QString> keys_;
};

// The key an address is kept under: A to Z lowered, nothing else changed.
QString SeenKey(const QString& address);

// The module-level set that the scanner and the extraction run share.
SeenAddresses& seenAddresses();
// Replaces it by a new, empty set.
void renewSeenAddresses();

// Replaces each of the 27 punctuation characters by one space; same length.
QString BlankPunctuation(QString text);
// Cuts at CR LF, tab, CR, LF and space; keeps the pieces holding both "@" and ".", in text
// order. A lone LF cuts too, so that the lines of a multi-line cell are read apart.
QStringList SplitCandidates(const QString& blanked);
// Whole-candidate match of the address pattern: case-sensitive, "$" only at the very end,
// linear in the candidate's length.
bool IsValidEmail(const QString& candidate);

// The new addresses in text, in order of first appearance, letter case kept. Adds their
// keys to seenAddresses(). Errors go to the error report (ExtractEmails.ExtractEmailToArray).
// validCount, when given, is increased by every valid address met, new or not.
QStringList ExtractEmailToArray(const QString& text, const LetUiThrough& letUiThrough = {},
                                int64_t* validCount = nullptr);

}  // namespace tsl
