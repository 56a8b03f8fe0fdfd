/*
 * Turns a failed call into the suite into the message users see. failureText looks at the
 * watchdog's verdict first, because a deadline or memory trip means the suite was killed and its
 * own message says nothing useful. Otherwise it uses the suite's message, stripped of its source
 * location, adding a lost-connection prefix when the call failed because the connection was
 * disposed.
 */
#include "sheets/bridge/UnoSession.h"

#include "sheets/process/SuiteProcess.h"

#include <QRegularExpression>

namespace tsl::uno {

QString suiteMessageText(const OUString& message) {
    // The suite appends where in its own sources the error arose; that is not for users.
    static const QRegularExpression sourceLocation(QStringLiteral(R"( at \S+:\d+$)"));
    // For example, "Bad value at foo.cxx:12" becomes "Bad value"; the text is also trimmed, so an
    // empty result gets a generic message.
    return toQString(message).remove(sourceLocation).trimmed();
}

void Session::killGroup(pid_t group) noexcept {
    SuiteProcess::killGroup(group);
}

QString Session::failureText(Watchdog::Trip tripped, const OUString& message, bool disposed) const {
    // callBound is in milliseconds, so a bound of 30000 is shown as 30 seconds.
    if (tripped == Watchdog::Trip::Deadline) {
        return QStringLiteral("The office suite did not answer within %1 seconds and was ended.")
            .arg(limits_.callBound.count() / 1000.0);
    }
    if (tripped == Watchdog::Trip::Probe) {
        return QStringLiteral(
                   "The file needs more memory than allowed: the office suite went past %1 MB "
                   "(SuiteMemoryLimitMB) and was ended.")
            .arg(limits_.memoryLimitMB);
    }
    const QString text = suiteMessageText(message);
    if (disposed) {
        return text.isEmpty()
                   ? QStringLiteral("The connection to the office suite was lost.")
                   : QStringLiteral("The connection to the office suite was lost: %1").arg(text);
    }
    return text.isEmpty() ? QStringLiteral("The office suite reported an error.") : text;
}

}  // namespace tsl::uno
