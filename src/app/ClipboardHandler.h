/*
 * Declares the copy action for the results list, its button wiring, and the confirmation text the
 * copy shows afterwards.
 */
#pragma once

namespace tsl {

class WindowParts;

// "Copy Results To Clipboard" (PushButton4).
void wireClipboardButton(WindowParts& form);
void copyResultsToClipboard(WindowParts& form);

inline constexpr const char* kCopiedMessage =
    "Results have been copied to the clipboard.\r\rClick a text area where you normally type "
    "and press Ctrl+V to paste the clipboard.";

}  // namespace tsl
