/*
 * Maps file-name bytes to QStrings and back without loss, and makes names fit to print.
 * decodeFileName keeps valid UTF-8 and turns each other byte into a lone surrogate in
 * U+DC80..U+DCFF. encodeFileName and hasUndecodedBytes find those surrogates again, passing over
 * any that follow a high surrogate. fileUrlOfPath and localPathOfUrl carry the same bytes through
 * percent-encoding.
 */
#include "common/FileNames.h"

#include <QDir>

namespace tsl {

namespace {

// Byte b is stored as U+DC00 + b; only b in 0x80..0xFF can occur, because bytes below 0x80 are
// always decoded as ASCII.
constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(char16_t c) {
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
int validSequence(const unsigned char* s, qsizetype i, qsizetype n, char32_t& code) {
    const unsigned char b = s[i];
    int length = 0;
    char32_t min = 0;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms; leads from 0xF5
    // up could only encode values past U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, code = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, code = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, code = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid, so its lead byte is escaped and the
    // bytes after it are tried on their own.
    if (i + length > n) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past Unicode are not valid.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

}  // namespace

QString decodeFileName(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString name;
    name.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int length = validSequence(s, i, n, code);
        if (length == 0) {
            // Only the failing lead byte is escaped and scanning resumes at the next byte, so the
            // bytes E2 28 give U+DCE2 and then "(".
            name.append(QChar(static_cast<char16_t>(kEscapeBase + s[i])));
            ++i;
            continue;
        }
        // Code points above U+FFFF need a surrogate pair, which fromUcs4 builds; smaller ones fit
        // in a single QChar.
        if (code >= 0x10000) {
            const char32_t u[1] = {code};
            name.append(QString::fromUcs4(u, 1));
        } else {
            name.append(QChar(static_cast<char16_t>(code)));
        }
        i += length;
    }
    return name;
}

QByteArray encodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!isEscape(c)) {
            continue;
        }
        // A high surrogate before it makes it half of a pair, not an escaped byte.
        if (i > 0 && name.at(i - 1).isHighSurrogate()) {
            continue;
        }
        // The run of ordinary text since the last escape is written as UTF-8, then the escape as
        // its single raw byte.
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        bytes += static_cast<char>(c - kEscapeBase);
        start = i + 1;
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

bool hasUndecodedBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscape(name.at(i).unicode()) && !(i > 0 && name.at(i - 1).isHighSurrogate())) {
            return true;
        }
    }
    return false;
}

QString fileUrlOfPath(const QString& path) {
    QString absolute = path;
    if (!absolute.startsWith(QLatin1Char('/'))) {
        // The relative path is joined to the current folder without cleaning, so any "." and ".."
        // parts stay in the URL.
        absolute = QDir::currentPath() + QLatin1Char('/') + path;
    }
    const QByteArray bytes = encodeFileName(absolute);
    QString url = QStringLiteral("file://");
    url.reserve(url.size() + bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes are tested as unsigned, so UTF-8 and escaped bytes (0x80 and above) are always
        // percent-encoded; a space becomes %20.
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                           (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~' ||
                           b == '/';
        if (plain) {
            url += QLatin1Char(static_cast<char>(b));
        } else {
            url += QLatin1Char('%');
            url += QLatin1Char(hex[b >> 4]);
            url += QLatin1Char(hex[b & 0xF]);
        }
    }
    return url;
}

QString localPathOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    // A URL with a host is left to toLocalFile; only host-less URLs get the byte-exact decoding
    // below.
    if (!url.host().isEmpty()) {
        return url.toLocalFile();
    }
    // The fully encoded path keeps each non-plain byte as %HH, so percent-decoding gives back the
    // raw bytes, and decodeFileName maps them to a name.
    return decodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

namespace {

// As ls -b shows them: the usual C escapes, every other control character as \xHH.
void appendControl(QString& shown, char16_t c) {
    switch (c) {
        case u'\a':
            shown += QStringLiteral("\\a");
            return;
        case u'\b':
            shown += QStringLiteral("\\b");
            return;
        case u'\t':
            shown += QStringLiteral("\\t");
            return;
        case u'\n':
            shown += QStringLiteral("\\n");
            return;
        case u'\v':
            shown += QStringLiteral("\\v");
            return;
        case u'\f':
            shown += QStringLiteral("\\f");
            return;
        case u'\r':
            shown += QStringLiteral("\\r");
            return;
        default:
            shown += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
    }
}

// C0, DEL and C1: a terminal acts on them (clears the screen, sets its title, rings).
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

QString printable(const QString& text, bool keepBreaks) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // An escaped byte is shown as the byte it stands for, so U+DCFF prints as \xff and never
        // as a lone surrogate.
        if (isEscape(c) && !(i > 0 && text.at(i - 1).isHighSurrogate())) {
            shown += QStringLiteral("\\x%1").arg(c - kEscapeBase, 2, 16, QLatin1Char('0'));
        } else if (isControl(c) && !(keepBreaks && (c == u'\r' || c == u'\n'))) {
            appendControl(shown, c);
        } else {
            shown += text.at(i);
        }
    }
    return shown;
}

}  // namespace

QString printableFileName(const QString& name) {
    return printable(name, false);
}

QString printableMessage(const QString& text) {
    return printable(text, true);
}

}  // namespace tsl
