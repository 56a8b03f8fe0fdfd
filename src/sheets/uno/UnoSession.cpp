/*
 * Two Session members: killGroup hands a process group to SuiteProcess to be ended, and
 * failureText turns a call that timed out, a suite error message or a lost connection into the
 * text shown to users.
 */
#include "sheets/uno/UnoSession.h"

#include "sheets/SuiteProcess.h"

#include <QRegularExpression>

namespace tsl::uno {

void Session::killGroup(pid_t group) noexcept {
    SuiteProcess::killGroup(group);
}

QString Session::failureText(bool expired, const OUString& message, bool disposed) const {
    if (expired) {
        return QStringLiteral("The office suite did not answer within %1 seconds and was ended.")
            .arg(callBound_.count() / 1000.0);
    }
    // The suite appends where in its own sources the error arose; that is not for users.
    static const QRegularExpression sourceLocation(QStringLiteral(R"( at \S+:\d+$)"));
    // A message such as "Bad value at sheet.cxx:12" becomes "Bad value"; only a location at the
    // very end is removed.
    QString text = toQString(message).remove(sourceLocation).trimmed();
    if (disposed) {
        return text.isEmpty()
                   ? QStringLiteral("The connection to the office suite was lost.")
                   : QStringLiteral("The connection to the office suite was lost: %1").arg(text);
    }
    return text.isEmpty() ? QStringLiteral("The office suite reported an error.") : text;
}

}  // namespace tsl::uno
