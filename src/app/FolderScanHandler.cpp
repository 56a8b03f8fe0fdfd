/*
 * Handles the folder-scan button: asks for an extension, then a folder, stores each answer in
 * settings as Extension and LastFolder, collects the files matching the extension and adds each,
 * normalized, to the file list. An empty answer at either prompt ends the click before the pointer
 * turns busy.
 */
#include "app/FolderScanHandler.h"

#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "common/ErrorReport.h"
#include "common/Settings.h"
#include "filelist/AddFolder.h"
#include "filelist/NormalizePath.h"

#include <QPushButton>

namespace tsl {

void PushButton5_Click(WindowParts& form) {
    Trap trap(QStringLiteral("Form1.PushButton5_Click"));
    QString answer;
    trap.step(100, [&] {
        answer = dialogs()
                     .inputText(&form, form.applicationTitle(), QString::fromUtf8(kExtensionPrompt),
                                settings::read(QStringLiteral("Extension"), QStringLiteral("ods")))
                     .value_or(QString());
    });
    // A cancelled prompt gives nullopt, turned into an empty string, so cancel and an empty entry
    // both stop here.
    if (answer.isEmpty()) {
        return;
    }
    trap.step(102, [&] { settings::write(QStringLiteral("Extension"), answer); });
    QString folder;
    trap.step(104, [&] {
        folder = dialogs().browseForFolder(&form, QString::fromUtf8(kFolderPrompt),
                                           settings::read(QStringLiteral("LastFolder")));
    });
    if (folder.isEmpty()) {
        return;
    }
    trap.step(106, [&] { settings::write(QStringLiteral("LastFolder"), folder); });
    form.pointer().set(Pointer::Busy);
    QStringList paths;
    trap.step(108, [&] {
        // The pattern is "*." plus the answer, so ods gives *.ods. The callback lets UI events
        // through and returns false once the window is closing.
        paths = CollectFolderFiles(folder, QStringLiteral("*.") + answer, [&form] {
            form.letUiThrough();
            return !form.isClosing();
        });
    });
    for (const QString& path : std::as_const(paths)) {
        // Closing the window stops adding the remaining paths.
        if (form.isClosing()) {
            break;
        }
        trap.step(110, [&] { form.AddFileToList(NormalizePath(path)); });
    }
    // The busy pointer set before the scan is put back here, after the adding loop.
    form.pointer().set(Pointer::Default);
}

void wireFolderScan(WindowParts& form) {
    QPushButton* button = form.pushButton(5);
    QObject::connect(button, &QPushButton::clicked, &form, [&form] { PushButton5_Click(form); });
}

}  // namespace tsl
