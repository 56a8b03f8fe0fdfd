// libFuzzer target for the scanner. Checks, for any input text:
// no crash; every address returned passes IsValidEmail and stands in the text; no address
// (compared without regard to ASCII case) comes back twice in a run; a second scan of the
// same text in the same run returns nothing; and IsValidEmail agrees with a hand-written
// reading of the pattern.
#include "common/ErrorReport.h"
#include "extraction/ExtractEmails.h"
#include "extraction/InternationalAddress.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct AbortingReporter : tsl::ErrorReporter {
    void report(const tsl::ErrorReport& r) override {
        std::fprintf(stderr, "unexpected error report at line %d: %s\n", r.line,
                     r.description.toUtf8().constData());
        std::abort();
    }
};

void check(bool ok, const char* what, const QString& subject) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s [%s]\n", what, subject.toUtf8().constData());
        std::abort();
    }
}

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isOctet(QStringView s) {
    if (s.isEmpty() || s.size() > 3) {
        return false;
    }
    for (QChar c : s) {
        if (!isDigit(c.unicode())) {
            return false;
        }
    }
    if (s.size() > 1 && s[0] == u'0') {
        return false;
    }
    return s.toInt() <= 255;
}

// The pattern read in words: local part, "@", a head of three bracketed octets or of
// labels, each followed by a full stop, then two or more letters or an octet and "]".
bool referenceValid(const QString& s) {
    const qsizetype at = s.indexOf(u'@');
    if (at < 1) {
        return false;
    }
    for (qsizetype i = 0; i < at; ++i) {
        const char16_t c = s[i].unicode();
        const bool ok = isLetter(c) || isDigit(c) || c == u'_' || c == u'-' || (i > 0 && c == u'.');
        if (!ok) {
            return false;
        }
    }
    const QStringView domain = QStringView(s).mid(at + 1);
    const qsizetype lastDot = domain.lastIndexOf(u'.');
    if (lastDot < 0) {
        return false;
    }
    const QStringView head = domain.left(lastDot + 1);
    const QStringView tail = domain.mid(lastDot + 1);
    bool headOk = false;
    if (head.startsWith(u'[')) {
        const QList<QStringView> parts = head.mid(1).split(u'.');
        headOk = parts.size() == 4 && parts[3].isEmpty() && isOctet(parts[0]) &&
                 isOctet(parts[1]) && isOctet(parts[2]);
    } else {
        const QList<QStringView> labels = head.split(u'.');
        headOk = labels.size() >= 2 && labels.last().isEmpty();
        for (qsizetype k = 0; headOk && k + 1 < labels.size(); ++k) {
            headOk = !labels[k].isEmpty();
            for (QChar c : labels[k]) {
                const char16_t u = c.unicode();
                headOk = headOk && (isLetter(u) || isDigit(u) || u == u'-');
            }
        }
    }
    if (!headOk) {
        return false;
    }
    bool letters = tail.size() >= 2;
    for (QChar c : tail) {
        letters = letters && isLetter(c.unicode());
    }
    const bool octetTail = tail.endsWith(u']') && isOctet(tail.chopped(1));
    return letters || octetTail;
}

// The split in its documented order, one separator after the other, with the lone line feed
// and then the Unicode spaces as the last cuts.
QStringList referenceSplit(const QString& blanked) {
    QStringList separators{QStringLiteral("\r\n"), QStringLiteral("\t"), QStringLiteral("\r"),
                           QStringLiteral("\n"), QStringLiteral(" ")};
    for (const char16_t space :
         {0x00A0, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
          0x200A, 0x202F, 0x205F, 0x3000, 0x2028, 0x2029}) {
        separators.append(QString(QChar(space)));
    }
    QStringList pieces{blanked};
    for (const QString& sep : std::as_const(separators)) {
        QStringList next;
        for (const QString& piece : pieces) {
            next += piece.split(sep);
        }
        pieces = next;
    }
    QStringList out;
    for (const QString& piece : pieces) {
        if (piece.contains(u'@') && piece.contains(u'.')) {
            out.append(piece);
        }
    }
    return out;
}

QString referenceBlank(QString s) {
    for (QChar& c : s) {
        if (QStringLiteral(",!\"#$%&'()*/:;<=>?[\\]^`{|}~").contains(c)) {
            c = u' ';
        }
    }
    return s;
}

QString asciiLower(QString s) {
    for (QChar& c : s) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + 32);
        }
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AbortingReporter reporter;
    tsl::setErrorReporter(&reporter);
    if (size == 0) {
        return 0;
    }
    // First byte picks the reading: UTF-8, or raw UTF-16 (lone surrogates and all).
    QString text;
    if (data[0] & 1) {
        text = QString(reinterpret_cast<const QChar*>(data + 1),
                       static_cast<qsizetype>((size - 1) / 2));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                 static_cast<qsizetype>(size - 1));
    }

    check(tsl::IsValidEmail(text) == referenceValid(text), "validator disagrees with reference",
          text);
    // Each space-separated piece of the raw text as a candidate too (brackets and all).
    for (const QString& piece : text.split(u' ')) {
        check(tsl::IsValidEmail(piece) == referenceValid(piece),
              "validator disagrees with reference", piece);
    }

    const QString blanked = tsl::BlankPunctuation(text);
    check(blanked == referenceBlank(text), "blanking differs from reference", text);
    check(tsl::SplitCandidates(blanked) == referenceSplit(blanked), "split differs from reference",
          text);

    tsl::renewSeenAddresses();
    int uiCalls = 0;
    const QStringList found = tsl::ExtractEmailToArray(text, [&] { ++uiCalls; });
    QSet<QString> keys;
    for (const QString& a : found) {
        check(tsl::IsValidEmail(a), "returned address rejected by the pattern", a);
        check(referenceValid(a), "returned address rejected by the reference", a);
        check(text.contains(a), "returned address not in the text", a);
        const QString key = asciiLower(a);
        check(!keys.contains(key), "address returned twice", a);
        keys.insert(key);
    }
    check(uiCalls >= found.size(), "user interface not let through per candidate", text);
    check(tsl::ExtractEmailToArray(text).isEmpty(), "second scan in the run found more", text);
    tsl::renewSeenAddresses();

    // With international addresses: the same ones and more, each valid one way or the other,
    // in the text, once by its folded key; what the default scan passed over is what it adds.
    const qsizetype passedOver = [&] {
        tsl::ExtractEmailToArray(text);
        const qsizetype n = tsl::seenAddresses().skippedInternational();
        tsl::renewSeenAddresses();
        return n;
    }();
    const QStringList wide = tsl::ExtractEmailToArray(text, {}, nullptr, tsl::ScanOptions{true});
    check(tsl::seenAddresses().skippedInternational() == 0, "skipped with the option on", text);
    QSet<QString> wideKeys;
    QStringList asciiOnes;
    for (const QString& a : wide) {
        const bool ascii = tsl::IsValidEmail(a);
        check(ascii || tsl::IsValidInternationalEmail(a), "returned address is no address", a);
        check(ascii != tsl::beyondAscii(a), "an address both ways or neither", a);
        check(text.contains(a), "returned address not in the text", a);
        const QString key = tsl::SeenKey(a);
        check(!wideKeys.contains(key), "address returned twice (folded)", a);
        wideKeys.insert(key);
        if (ascii) {
            asciiOnes.append(a);
        }
    }
    check(wide.size() - asciiOnes.size() >= passedOver, "fewer added than were passed over", text);
    tsl::renewSeenAddresses();
    return 0;
}
