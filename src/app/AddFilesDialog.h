#pragma once

namespace tsl {

class WindowParts;

// "Add LibreOffice Calc Files": the open-file dialog, its choice appended to the file list.
void addFilesFromDialog(WindowParts& form);

}  // namespace tsl
