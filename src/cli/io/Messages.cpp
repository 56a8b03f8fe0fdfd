/*
 * Turns any message into one prefixed line on standard error and maps a failed standard output
 * onto an exit status. printText writes through an Output of its own and then closes it, so a
 * failure that only close reports also gives kWriteFailed.
 */
#include "cli/io/Messages.h"

#include "cli/options/CliOptions.h"
#include "common/FileNames.h"

#include <QRegularExpression>

#include <cstdio>

#include <unistd.h>

namespace tsl::cli {

namespace {

void writeFailed(const QString& why) {
    complain(QStringLiteral("cannot write to standard output: ") + why);
}

}  // namespace

QString oneLine(const QString& text) {
    // Each run of CR/LF, with the blanks on either side, becomes one space, then the ends are
    // trimmed. For example, "a \r\n\n  b\n" becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

void complain(const QString& text) {
    std::fprintf(stderr, "tessaloom-extract: %s\n",
                 oneLine(printableMessage(text)).toUtf8().constData());
    // The flush makes each message appear at once, even when stderr is buffered.
    std::fflush(stderr);
}

int outputFailed(const Output& output) {
    if (output.readerGone()) {
        return kBrokenPipe;
    }
    writeFailed(output.error());
    return kWriteFailed;
}

int stdoutClosed() {
    writeFailed(QStringLiteral("it is closed"));
    return kWriteFailed;
}

int printText(const QString& text) {
    Output output(STDOUT_FILENO);
    if (output.write(text.toUtf8()) && output.close()) {
        return kOk;
    }
    return outputFailed(output);
}

}  // namespace tsl::cli
