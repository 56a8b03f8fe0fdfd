/*
 * Lists the recorded sample spreadsheets and connects PushButton8 to that action. LoadSampleFiles
 * reads the recorded set while letting window events run. It stops if a close began in the
 * meantime. It adds only the paths SampleFilesToAdd picks against the entries already listed, then
 * asks whether to open the samples folder.
 */
#include "app/SampleFiles.h"

#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "common/ErrorReport.h"
#include "common/Paths.h"
#include "filelist/SampleSnapshot.h"

#include <QPushButton>

namespace tsl {

// Runs while the window is still hidden: there is nothing to repaint yet, so no events are
// let through.
void RecordSampleFiles() {
    tsl::RecordSampleFiles(dataFile(QStringLiteral("Samples")));
}

void LoadSampleFiles(WindowParts& form) {
    // The callback lets events through during the read, so the user may start closing the window;
    // the check after it keeps the list from being touched then.
    const QStringList recorded = RecordedSampleFiles([&form] { form.letUiThrough(); });
    if (form.isClosing()) {
        return;
    }
    QStringList listed;
    for (int i = 1; i <= form.FileCount(); ++i) {
        listed.append(form.FileAt(i));
    }
    for (const QString& path : SampleFilesToAdd(recorded, listed)) {
        form.AddFileToList(path);
    }
    if (dialogs().askYesNo(&form, form.applicationTitle(),
                           QString::fromUtf8(kOpenSamplesQuestion))) {
        dialogs().openFolder(dataFile(QStringLiteral("Samples")) + QLatin1Char('/'));
    }
}

void PushButton8_Click(WindowParts& form) {
    Trap(QStringLiteral("Form1.PushButton8_Click")).step(100, [&] { LoadSampleFiles(form); });
}

void wireSampleFiles(WindowParts& form) {
    QPushButton* button = form.pushButton(8);
    QObject::connect(button, &QPushButton::clicked, &form, [&form] { PushButton8_Click(form); });
}

}  // namespace tsl
