#pragma once

namespace tsl {

class Form1;

// "Add LibreOffice Calc Files": the open-file dialog, its choice appended to the file list.
void addFilesFromDialog(Form1& form);

}  // namespace tsl
