#pragma once

#include "results/ListTable.h"

#include <QString>

#include <optional>

namespace tsl {

// The system clipboard as the copy needs it. An attempt that fails returns false or
// throws; the callers retry and never report.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess() = default;
    virtual bool clear() = 0;
    // format 0 is plain text; other numbers name a platform format.
    virtual bool setText(const QString& text, int format) = 0;
};

inline constexpr int kClipboardAttempts = 1000;

// Empties the clipboard: up to 1000 attempts, silent.
void ClearClipboard(ClipboardAccess& clipboard);
// Puts text on the clipboard: up to 1000 attempts, silent. True when the last attempt worked.
bool SetClipboardText(ClipboardAccess& clipboard, const QString& text, int format = 0);

// The text a copy of `list` puts on the clipboard: one line per row, each cell padded with
// blanks to its column's widest text and followed by a tab, the line's last tab and
// trailing blanks removed, CR LF after every line. `letUiThrough` runs once per cell of
// each pass and once per row; nullopt when it said stop. Reading a row that vanished throws.
std::optional<QString> clipboardTextOf(const ListTable& list,
                                       const LetUiThrough& letUiThrough = {});

// Builds that text and puts it on the clipboard. With no rows, or when the program ends
// while the text is built, the clipboard is not touched.
void CopyListToClipboard(const ListTable& list, ClipboardAccess& clipboard,
                         const LetUiThrough& letUiThrough = {});

}  // namespace tsl
