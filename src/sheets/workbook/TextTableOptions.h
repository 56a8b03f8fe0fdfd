#pragma once

#include <rtl/ustring.hxx>

#include <string_view>

// Text tables (.csv, .tsv, .txt, ...) as a user would import them: the separator picked from
// the content, the character set from a byte-order mark or a UTF-8 check.
namespace tsl::uno {

struct TextTableGuess {
    bool table = false;  // some separator stands consistently on two lines or more
    sal_Unicode separator = '\t';
    sal_Int32 charset = 0;  // an rtl_TextEncoding
};

// From the first bytes of the file (a few tens of kilobytes are plenty); otherwise is the
// separator when none stands on the lines consistently.
TextTableGuess guessTextTable(std::string_view head, sal_Unicode otherwise = '\t');

// The suite's text import options for the guess: separator, quote, character set, first line.
::rtl::OUString textImportOptions(const TextTableGuess& guess);

}  // namespace tsl::uno
