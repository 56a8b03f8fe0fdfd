/*
 * Builds spreadsheet cell names from 0-based rows and columns, with column letters in bijective
 * base 26 and a 1-based row.
 */
#include "common/CellName.h"

#include <algorithm>

namespace tsl {

QString columnLetters(int32_t column) {
    if (column < 0) {
        return QString();
    }
    QString letters;
    int64_t n = int64_t{column} + 1;  // bijective base 26: there is no zero digit
    while (n > 0) {
        // Column 27: n = 28 gives digit 1 (B), then n = 1 gives digit 0 (A); reversed, that is
        // "AB".
        const int64_t digit = (n - 1) % 26;
        letters.append(QChar(static_cast<char16_t>(u'A' + digit)));
        n = (n - 1) / 26;
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

QString cellName(int32_t row, int32_t column) {
    return columnLetters(column) + QString::number(int64_t{row} + 1);
}

}  // namespace tsl
