/*
 * Shows the open-file dialog with a Calc filter and an all-files filter, then adds the chosen
 * paths to the file list. The choice is turned into one result string and split back into paths,
 * so an over-long selection is refused as a whole; each step runs under a Trap with its own step
 * number.
 */
#include "app/AddFilesDialog.h"

#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "common/ErrorReport.h"
#include "filelist/DialogSelection.h"

namespace tsl {

void addFilesFromDialog(WindowParts& form) {
    Trap trap(QStringLiteral("Form1.PushButton1_Click"));
    const QList<FileFilter> filters{
        {QStringLiteral("LibreOffice Calc Spreadsheets (*.ods;*.ots;*.sxc;*.stc)"),
         {QStringLiteral("*.ods"), QStringLiteral("*.ots"), QStringLiteral("*.sxc"),
          QStringLiteral("*.stc")}},
        // Linux names need no dot: every file is "*".
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    QStringList chosen;
    trap.step(100, [&] {
        // The filter index is passed by reference from commonDialog1(), so the choice of filter is
        // kept with the form.
        chosen = dialogs().openFiles(
            &form, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"), filters,
            form.commonDialog1().filterIndex);
    });
    // A cancelled dialog or an empty choice adds nothing.
    if (chosen.isEmpty()) {
        return;
    }
    QString result;
    trap.step(102, [&] { result = selectionResultString(chosen); });
    // Longer than kDialogResultLimit: nothing is added, and the message points to Add All instead.
    if (result.size() > kDialogResultLimit) {
        dialogs().message(&form, form.applicationTitle(),
                          QStringLiteral("You've selected too many files to add.\r\rPlease try "
                                         "adding via the \"Add All\" button."));
        return;
    }
    QStringList paths;
    trap.step(104, [&] { paths = pathsFromSelectionResult(result); });
    // Each path is added in its own trapped step.
    for (const QString& path : paths) {
        trap.step(106, [&] { form.AddFileToList(path); });
    }
}

}  // namespace tsl
