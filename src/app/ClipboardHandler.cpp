/*
 * Copies the results list to the system clipboard and confirms with a message box;
 * wireClipboardButton runs that copy on each click of PushButton4.
 */
#include "app/ClipboardHandler.h"

#include "app/lists/ResultsListTable.h"
#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "app/window/SystemClipboard.h"
#include "common/ErrorReport.h"
#include "results/Clipboard.h"

#include <QPushButton>

namespace tsl {

void copyResultsToClipboard(WindowParts& form) {
    Trap trap(QStringLiteral("Form1.PushButton4_Click"));
    trap.step(106, [&] {
        CopyListToClipboard(ResultsListTable(*form.listView2()), systemClipboard(),
                            form.pacedYield());
    });
    // pacedYield lets events through during the copy and returns false once the window is closing;
    // a window closed meanwhile gets no message.
    if (form.isClosing()) {
        return;
    }
    trap.step(108, [&] {
        dialogs().message(&form, form.applicationTitle(), QString::fromLatin1(kCopiedMessage));
    });
}

void wireClipboardButton(WindowParts& form) {
    QObject::connect(form.pushButton(4), &QPushButton::clicked, &form,
                     [&form] { copyResultsToClipboard(form); });
}

}  // namespace tsl
