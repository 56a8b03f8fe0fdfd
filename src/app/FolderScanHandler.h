#pragma once

namespace tsl {

class WindowParts;

inline constexpr const char* kExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)";
inline constexpr const char* kFolderPrompt = "Please select folder:";

// "Add All LO Calc Files In Folder": asks for an extension and a folder, then adds every
// matching file of the folder's tree.
void PushButton5_Click(WindowParts& form);

// Enables PushButton5 and connects it.
void wireFolderScan(WindowParts& form);

}  // namespace tsl
