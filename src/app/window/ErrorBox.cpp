/*
 * Shows an error report as an exclamation box over the active window, except when a quiet callback
 * is set and returns true.
 */
#include "app/window/ErrorBox.h"

#include "app/window/Dialogs.h"

#include <QApplication>

namespace tsl {

void ErrorBox::report(const ErrorReport& report) {
    if (quiet_ && quiet_()) {
        return;
    }
    dialogs().message(QApplication::activeWindow(), QString::fromLatin1(kErrorReportTitle),
                      formatErrorReport(report), MessageIcon::Exclamation);
}

}  // namespace tsl
