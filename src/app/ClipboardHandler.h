#pragma once

namespace tsl {

class Form1;

// "Copy Results To Clipboard" (PushButton4).
void wireClipboardButton(Form1& form);
void copyResultsToClipboard(Form1& form);

inline constexpr const char* kCopiedMessage =
    "Results have been copied to the clipboard.\r\rClick a text area where you normally type "
    "and press Ctrl+V to paste the clipboard.";

}  // namespace tsl
