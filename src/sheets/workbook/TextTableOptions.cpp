/*
 * Guesses a text file's table layout from its first bytes: charsetOf picks the encoding from a
 * leading mark or a UTF-8 check and may strip that mark, decode turns the bytes into text, and
 * guessTextTable counts each candidate separator outside quotes per line and keeps the one whose
 * first-line count recurs most. textImportOptions writes the guess as the suite's option string.
 */
#include "sheets/workbook/TextTableOptions.h"

#include <rtl/textenc.h>
#include <rtl/ustrbuf.hxx>

#include <array>
#include <vector>

namespace tsl::uno {

namespace {

// Counting stops once this many line ends outside quotes have been passed, so a large head costs
// no more than its first lines.
constexpr int kLinesLooked = 50;
// Preferred in this order when two are equally consistent.
constexpr std::array<sal_Unicode, 3> kSeparators{'\t', ',', ';'};

bool validUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t more = 0;
        if (c < 0x80) {
            more = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        // Example: a head ending in E2 82, the first two bytes of a three-byte character, gives i
        // + 2 >= size, and the bytes before count as valid.
        if (i + more >= bytes.size() && more > 0) {
            return true;  // cut off in the middle of a character: the rest is not looked at
        }
        for (std::size_t k = 1; k <= more; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

sal_Int32 charsetOf(std::string_view& head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        head.remove_prefix(3);
        return RTL_TEXTENCODING_UTF8;
    }
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") {
        return RTL_TEXTENCODING_UNICODE;
    }
    return validUtf8(head) ? RTL_TEXTENCODING_UTF8 : RTL_TEXTENCODING_MS_1252;
}

::rtl::OUString decode(std::string_view head, sal_Int32 charset) {
    if (charset != RTL_TEXTENCODING_UNICODE) {
        return ::rtl::OUString(head.data(), static_cast<sal_Int32>(head.size()),
                               static_cast<rtl_TextEncoding>(charset));
    }
    // Both marks stay in head: a leading FF means the low byte comes first, and the loop starts at
    // 2 to skip the mark. Example: FF FE 41 00 decodes to A; an odd last byte is dropped.
    const bool little = head[0] == '\xFF';
    ::rtl::OUStringBuffer text;
    for (std::size_t i = 2; i + 1 < head.size(); i += 2) {
        const auto a = static_cast<unsigned char>(head[i]);
        const auto b = static_cast<unsigned char>(head[i + 1]);
        text.append(static_cast<sal_Unicode>(little ? a | (b << 8) : (a << 8) | b));
    }
    return text.makeStringAndClear();
}

}  // namespace

TextTableGuess guessTextTable(std::string_view head, sal_Unicode otherwise) {
    TextTableGuess guess;
    guess.separator = otherwise;
    guess.charset = charsetOf(head);
    const ::rtl::OUString text = decode(head, guess.charset);
    // Per line, how often each separator stands outside quotes.
    std::vector<std::array<int, kSeparators.size()>> lines(1);
    bool quoted = false;
    for (sal_Int32 i = 0; i < text.getLength() && lines.size() <= kLinesLooked; ++i) {
        const sal_Unicode c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.getLength() && text[i + 1] == '\n') {
                ++i;
            }
            lines.emplace_back();
        } else if (!quoted) {
            for (std::size_t s = 0; s < kSeparators.size(); ++s) {
                lines.back()[s] += c == kSeparators[s] ? 1 : 0;
            }
        }
    }
    // The one that stands as often on most lines as on the first, as a user would see it.
    int best = 0;
    for (std::size_t s = 0; s < kSeparators.size(); ++s) {
        const int first = lines.front()[s];
        int consistent = 0;
        for (const auto& line : lines) {
            // The first line matches itself, so a separator needs one more matching line to reach
            // 2. Example: a,b then 1,2 gives comma counts 1 and 1, so comma wins and the guess is
            // a table; on a tie the earlier entry of kSeparators stays, since only a larger count
            // replaces it.
            consistent += first > 0 && line[s] == first ? 1 : 0;
        }
        if (consistent > best) {
            best = consistent;
            guess.separator = kSeparators[s];
        }
    }
    guess.table = best >= 2;
    return guess;
}

::rtl::OUString textImportOptions(const TextTableGuess& guess) {
    return ::rtl::OUString::number(guess.separator) + ",34," +
           ::rtl::OUString::number(guess.charset) + ",1";
}

}  // namespace tsl::uno
