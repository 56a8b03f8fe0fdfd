#include "extraction/InternationalAddress.h"

#include "extraction/ExtractEmails.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QStringView>

#include <idn2.h>

namespace tsl {

namespace {

enum class Kind { Other, Letter, Mark, Digit, Joiner };

Kind kindOf(char32_t c) {
    // Zero-width joiner and non-joiner are part of how some scripts are written.
    if (c == 0x200C || c == 0x200D) {
        return Kind::Joiner;
    }
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
            return Kind::Letter;
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return Kind::Mark;
        case QChar::Number_DecimalDigit:
            return Kind::Digit;
        default:
            return Kind::Other;
    }
}

bool asciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool asciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Calls take(c, first) for each code point of s until it says no; false then, and for a lone
// surrogate (no such text is an address).
template <class Take>
bool eachCodePoint(QStringView s, Take take) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool first = i == 0;
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return false;
        }
        if (!take(c, first)) {
            return false;
        }
    }
    return true;
}

// The pattern's local part with letters, marks and digits of any script besides; a mark or a
// joiner does not begin it, nor does a full stop.
bool validLocalPart(QStringView local) {
    if (local.isEmpty()) {
        return false;
    }
    return eachCodePoint(local, [](char32_t c, bool first) {
        if (c < 128) {
            return asciiLetter(c) || asciiDigit(c) || c == U'_' || c == U'-' ||
                   (!first && c == U'.');
        }
        const Kind kind = kindOf(c);
        return kind == Kind::Letter || kind == Kind::Digit ||
               (!first && (kind == Kind::Mark || kind == Kind::Joiner));
    });
}

bool validInternationalDomain(QStringView domain) {
    const QList<QStringView> labels = domain.split(u'.');
    if (labels.size() < 2) {
        return false;
    }
    for (const QStringView label : labels) {
        // Only what may stand in a label; ideographic full stops and the like, which the
        // lookup would take for dots, never get that far.
        const bool ok = !label.isEmpty() && eachCodePoint(label, [](char32_t c, bool) {
            if (c < 128) {
                return asciiLetter(c) || asciiDigit(c) || c == U'-';
            }
            return kindOf(c) != Kind::Other;
        });
        if (!ok) {
            return false;
        }
    }
    // The last label is a name: two or more ASCII letters as the pattern has it, or one
    // holding a letter of another script.
    const QStringView last = labels.last();
    bool letters = last.size() >= 2;
    bool otherScript = false;
    eachCodePoint(last, [&](char32_t c, bool) {
        letters = letters && asciiLetter(c);
        otherScript = otherScript || (c >= 128 && kindOf(c) == Kind::Letter);
        return true;
    });
    if (!letters && !otherScript) {
        return false;
    }
    const QByteArray utf8 = domain.toUtf8();
    uint8_t* lookup = nullptr;
    const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(utf8.constData()), &lookup,
                                  IDN2_NONTRANSITIONAL);
    idn2_free(lookup);
    return rc == IDN2_OK;
}

}  // namespace

bool beyondAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 128) {
            return true;
        }
    }
    return false;
}

bool IsValidInternationalEmail(const QString& candidate) {
    if (!beyondAscii(candidate)) {
        return false;
    }
    const qsizetype at = candidate.indexOf(QLatin1Char('@'));
    if (at < 0 || candidate.indexOf(QLatin1Char('@'), at + 1) >= 0) {
        return false;
    }
    const QStringView local = QStringView(candidate).left(at);
    const QString domain = candidate.mid(at + 1);
    if (!validLocalPart(local)) {
        return false;
    }
    if (!beyondAscii(domain)) {
        return IsValidEmail(QStringLiteral("a@") + domain);  // the pattern's domain
    }
    return validInternationalDomain(domain);
}

}  // namespace tsl
