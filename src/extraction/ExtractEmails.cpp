#include "extraction/ExtractEmails.h"

#include "common/ErrorReport.h"
#include "extraction/InternationalAddress.h"
#include "extraction/ScannerStepHook.h"

#include <re2/re2.h>

#include <array>
#include <string>

namespace tsl {

namespace {

// The address pattern, character for character.
constexpr const char* kEmailPattern =
    R"(^([a-zA-Z0-9_\-])([a-zA-Z0-9_\-\.]*)@(\[((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])\.){3}|((([a-zA-Z0-9\-]+)\.)+))([a-zA-Z]{2,}|(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])\])$)";

constexpr char kPunctuation[] = ",!\"#$%&'()*/:;<=>?[\\]^`{|}~";
static_assert(sizeof(kPunctuation) - 1 == 27);

constexpr unsigned char kOther = 0;
constexpr unsigned char kPunct = 1;
constexpr unsigned char kSeparator = 2;

constexpr std::array<unsigned char, 128> makeClassTable() {
    std::array<unsigned char, 128> t{};
    for (const char* p = kPunctuation; *p; ++p) {
        t[static_cast<unsigned char>(*p)] = kPunct;
    }
    // A lone line feed separates too: a line break typed in a cell is stored as one.
    t['\t'] = kSeparator;
    t['\r'] = kSeparator;
    t['\n'] = kSeparator;
    t[' '] = kSeparator;
    return t;
}

constexpr std::array<unsigned char, 128> kClass = makeClassTable();

// The Unicode spaces that cut like a space: no-break, the typographic ones, the narrow
// no-break, the mathematical and the ideographic space, and the line and paragraph separators.
constexpr bool unicodeSpace(char16_t c) {
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

inline unsigned char classOf(char16_t c) {
    if (c < 128) {
        return kClass[c];
    }
    return unicodeSpace(c) ? kSeparator : kOther;
}

// RE2 runs in linear time with no recursion, so a megabyte-long token neither stalls nor
// overflows the stack. Its "$" without multi-line mode is the very end of the text.
const RE2& emailPattern() {
    static const RE2 re = [] {
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingLatin1);
        options.set_case_sensitive(true);
        options.set_log_errors(false);
        options.set_max_mem(64 << 20);
        return RE2(kEmailPattern, options);
    }();
    if (!re.ok()) {
        throw Error(QStringLiteral("Regular expression error: ") +
                    QString::fromStdString(re.error()));
    }
    return re;
}

detail::ScannerStepHook stepHook = nullptr;

inline void atStep(int line) {
    if (stepHook) {
        stepHook(line);
    }
}

QString asciiLower(const QString& s) {
    QString key = s;
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            c = QChar(static_cast<char16_t>(u + 32));
        }
    }
    return key;
}

SeenAddresses& seenStorage() {
    static SeenAddresses seen;
    return seen;
}

}  // namespace

namespace detail {
void setScannerStepHook(ScannerStepHook hook) {
    stepHook = hook;
}
}  // namespace detail

QString SeenKey(const QString& address) {
    // For ASCII the two agree; folding only ever meets an international address.
    return beyondAscii(address) ? address.toCaseFolded() : asciiLower(address);
}

SeenAddresses& seenAddresses() {
    return seenStorage();
}

void renewSeenAddresses() {
    seenStorage() = SeenAddresses();
}

QString BlankPunctuation(QString text) {
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    while (i < n && classOf(in[i]) != kPunct) {
        ++i;
    }
    if (i == n) {
        return text;  // nothing to blank: no copy
    }
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (; i < n; ++i) {
        if (classOf(out[i]) == kPunct) {
            out[i] = u' ';
        }
    }
    return text;
}

QStringList SplitCandidates(const QString& blanked) {
    // Only pieces holding "@" can be candidates, so jump from one "@" to the next (a
    // vectorised search) and look at the piece around it.
    QStringList candidates;
    const char16_t* p = reinterpret_cast<const char16_t*>(blanked.constData());
    const qsizetype n = blanked.size();
    const auto isSeparator = [](char16_t c) { return classOf(c) == kSeparator; };
    qsizetype from = 0;  // start of the first piece not yet looked at
    while (from < n) {
        const qsizetype at = blanked.indexOf(QLatin1Char('@'), from);
        if (at < 0) {
            break;
        }
        qsizetype start = at;
        while (start > from && !isSeparator(p[start - 1])) {
            --start;
        }
        qsizetype end = at + 1;
        bool hasDot = false;
        while (end < n && !isSeparator(p[end])) {
            hasDot = hasDot || p[end] == u'.';
            ++end;
        }
        for (qsizetype i = start; !hasDot && i < at; ++i) {
            hasDot = p[i] == u'.';
        }
        if (hasDot) {
            candidates.append(blanked.mid(start, end - start));
        }
        from = end + 1;
    }
    return candidates;
}

bool IsValidEmail(const QString& candidate) {
    // Every character the pattern accepts is ASCII, so anything else is a plain "no" and
    // the rest converts byte for byte.
    const size_t n = static_cast<size_t>(candidate.size());
    char small[256];
    std::string large;
    char* bytes = small;
    if (n > sizeof small) {
        large.resize(n);
        bytes = large.data();
    }
    const char16_t* p = reinterpret_cast<const char16_t*>(candidate.constData());
    for (size_t i = 0; i < n; ++i) {
        if (p[i] >= 128) {
            return false;
        }
        bytes[i] = static_cast<char>(p[i]);
    }
    return RE2::FullMatch(re2::StringPiece(bytes, n), emailPattern());
}

QStringList ExtractEmailToArray(const QString& text, const LetUiThrough& letUiThrough,
                                int64_t* validCount, const ScanOptions& options) {
    // Shared texts: a trap per call costs no allocation.
    static const QString location = QStringLiteral("ExtractEmails.ExtractEmailToArray");
    static const QString prefix = QString::fromLatin1(kDefaultLocationPrefix);
    QStringList found;
    // Without a commercial at there is no candidate: skip the copy and the split.
    if (!text.contains(QLatin1Char('@'))) {
        return found;
    }
    Trap trap(location, prefix);
    QString blanked = text;
    trap.step(104, [&] {
        atStep(104);
        blanked = BlankPunctuation(text);
    });
    QStringList candidates;
    trap.step(106, [&] {
        atStep(106);
        candidates = SplitCandidates(blanked);
    });
    SeenAddresses& seen = seenAddresses();
    for (QString& candidate : candidates) {
        // Not trapped: a caller may throw from here to abandon the scan.
        if (letUiThrough) {
            letUiThrough();
        }
        if (candidate.endsWith(QLatin1Char('.'))) {
            candidate.chop(1);
        }
        if (!candidate.contains(QLatin1Char('@')) || !candidate.contains(QLatin1Char('.'))) {
            continue;
        }
        bool valid = true;  // a failing validation lets the candidate through
        bool international = false;
        trap.step(120, [&] {
            atStep(120);
            valid = IsValidEmail(candidate);
            international = !valid && IsValidInternationalEmail(candidate);
        });
        if (international && !options.international) {
            // Passed over, but counted once, so that none goes unannounced.
            const QString key = SeenKey(candidate);
            if (!seen.Exists(key)) {
                seen.addSkipped(key);
            }
            continue;
        }
        if (!valid && !international) {
            continue;
        }
        if (validCount) {
            ++*validCount;
        }
        const QString key = international ? SeenKey(candidate) : asciiLower(candidate);
        bool known = false;  // a failing lookup counts the key as new
        trap.step(124, [&] {
            atStep(124);
            known = seen.Exists(key);
        });
        if (known) {
            continue;
        }
        trap.step(126, [&] {
            atStep(126);
            seen.Add(key);
        });
        found.append(candidate);
    }
    return found;
}

}  // namespace tsl
