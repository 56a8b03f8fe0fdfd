#include "results/Clipboard.h"

#include <QList>

namespace tsl {

namespace {

template <class F>
bool attempt(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return false;
    }
}

void yieldOnce(const std::function<void()>& letUiThrough) {
    if (letUiThrough) {
        letUiThrough();
    }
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

QString clipboardTextOf(const ListTable& list, const std::function<void()>& letUiThrough) {
    const int columns = list.columnCount();
    QList<qsizetype> width(columns, 0);
    for (int k = 1; k <= columns; ++k) {
        const int rows = list.rowCount();
        for (int r = 1; r <= rows; ++r) {
            yieldOnce(letUiThrough);
            width[k - 1] = std::max(width[k - 1], list.text(r, k).size());
        }
    }

    QString s;
    const int rows = list.rowCount();
    for (int r = 1; r <= rows; ++r) {
        yieldOnce(letUiThrough);
        for (int k = 1; k <= columns; ++k) {
            yieldOnce(letUiThrough);
            const QString t = list.text(r, k);
            s += t;
            if (width[k - 1] >= t.size()) {
                s += QString(width[k - 1] - t.size(), QLatin1Char(' '));
            }
            s += QLatin1Char('\t');
        }
        if (s.endsWith(QLatin1Char('\t'))) {
            s.chop(1);
        }
        while (s.endsWith(QLatin1Char(' '))) {
            s.chop(1);
        }
        s += QStringLiteral("\r\n");
    }
    return s;
}

void CopyListToClipboard(const ListTable& list, ClipboardAccess& clipboard,
                         const std::function<void()>& letUiThrough) {
    if (list.rowCount() == 0) {
        return;
    }
    const QString text = clipboardTextOf(list, letUiThrough);
    ClearClipboard(clipboard);
    SetClipboardText(clipboard, text, 0);
}

}  // namespace tsl
