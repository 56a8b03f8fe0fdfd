/*
 * Builds a tab-separated, blank-padded text from a ListTable and puts it on the clipboard. Each
 * clipboard call is retried, and letUiThrough runs between cells and can stop the build.
 */
#include "results/Clipboard.h"

#include <QList>

namespace tsl {

namespace {

template <class F>
bool attempt(F&& f) noexcept {
    try {
        // Any exception from an attempt counts as a failed attempt, so the retry loops never
        // throw.
        return f();
    } catch (...) {
        return false;
    }
}

bool goOn(const LetUiThrough& letUiThrough) {
    // With no callback the work always goes on.
    return !letUiThrough || letUiThrough();
}

}  // namespace

void ClearClipboard(ClipboardAccess& clipboard) {
    for (int i = 0; i < kClipboardAttempts; ++i) {
        if (attempt([&] { return clipboard.clear(); })) {
            return;
        }
    }
}

bool SetClipboardText(ClipboardAccess& clipboard, const QString& text, int format) {
    for (int i = 0; i < kClipboardAttempts; ++i) {
        if (attempt([&] { return clipboard.setText(text, format); })) {
            return true;
        }
    }
    return false;
}

std::optional<QString> clipboardTextOf(const ListTable& list, const LetUiThrough& letUiThrough) {
    const int columns = list.columnCount();
    QList<qsizetype> width(columns, 0);
    for (int k = 1; k <= columns; ++k) {
        // The row count is read again for each column, so rows added during the first pass are
        // measured too.
        const int rows = list.rowCount();
        for (int r = 1; r <= rows; ++r) {
            if (!goOn(letUiThrough)) {
                return std::nullopt;
            }
            width[k - 1] = std::max(width[k - 1], list.text(r, k).size());
        }
    }

    QString s;
    const int rows = list.rowCount();
    for (int r = 1; r <= rows; ++r) {
        if (!goOn(letUiThrough)) {
            return std::nullopt;
        }
        for (int k = 1; k <= columns; ++k) {
            if (!goOn(letUiThrough)) {
                return std::nullopt;
            }
            const QString t = list.text(r, k);
            s += t;
            // A text longer than its measured width gets no padding instead of a negative count.
            // This can happen when a cell changed after the first pass.
            if (width[k - 1] >= t.size()) {
                s += QString(width[k - 1] - t.size(), QLatin1Char(' '));
            }
            s += QLatin1Char('\t');
        }
        if (s.endsWith(QLatin1Char('\t'))) {
            s.chop(1);
        }
        // Only this line's end is trimmed, since the previous line ends in CR LF. For example,
        // widths 5 and 3 with "ab" and "x" give "ab   \tx" followed by CR LF.
        while (s.endsWith(QLatin1Char(' '))) {
            s.chop(1);
        }
        s += QStringLiteral("\r\n");
    }
    return s;
}

void CopyListToClipboard(const ListTable& list, ClipboardAccess& clipboard,
                         const LetUiThrough& letUiThrough) {
    if (list.rowCount() == 0) {
        return;
    }
    const std::optional<QString> text = clipboardTextOf(list, letUiThrough);
    if (!text) {
        return;
    }
    ClearClipboard(clipboard);
    SetClipboardText(clipboard, *text, 0);
}

}  // namespace tsl
