/*
 * Handles the window program's command line before and while the display opens. windowRequest
 * looks only for the help and version flags up to "--", so those can be answered without a
 * display. windowArguments turns the raw argument bytes into absolute paths or one problem line,
 * and is stricter once Qt has taken its own options (qtOptionsTaken). missingDisplayProblem checks
 * the environment for any display. While a DisplayStartGuard lives, its message handler turns a
 * fatal start failure into one line and exit status 1, and holds back every other message until
 * the guard ends.
 */
#include "app/WindowCommandLine.h"

#include "common/FileNames.h"
#include "common/SettingsTable.h"

#include <QDir>

#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace tsl {

namespace {

// The handler that was installed before the guard's; the guard's destructor puts it back.
QtMessageHandler previousHandler = nullptr;
// Messages held back while the window system starts: shown only if it does start.
QList<std::pair<QtMsgType, QString>>* heldMessages = nullptr;

// Qt's message handler while a DisplayStartGuard lives. A fatal message prints one line with the
// DISPLAY value and ends the process at once through _exit, which skips atexit handlers and static
// destructors. Any other message is stored in heldMessages, which the guard allocates before
// installing this handler.
void onStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "tessaloom: cannot open a window on display '%s' (%s)\n",
                     display.isEmpty() ? "" : display.constData(),
                     message.section(QLatin1Char('\n'), 0, 0).toUtf8().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    heldMessages->append({type, message});
}

}  // namespace

// Stops at the first "--", so in "-- -h" the -h is a name and the result is Run. Otherwise the
// first help or version flag wins: "-V -h" gives Version.
WindowRequest windowRequest(const QStringList& args) {
    for (const QString& a : args) {
        if (a == QLatin1String("--")) {
            break;
        }
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            return WindowRequest::Help;
        }
        if (a == QLatin1String("-V") || a == QLatin1String("--version")) {
            return WindowRequest::Version;
        }
    }
    return WindowRequest::Run;
}

// Walks the bytes in order. After "--", every non-empty argument is a name, even one starting with
// a dash, and a lone "-" (size 1) is always a name. Help and version flags are skipped because
// windowRequest answers them. The first unknown option ends the walk, with problem set and the
// paths gathered so far left in place.
WindowArguments windowArguments(const QList<QByteArray>& args, bool qtOptionsTaken) {
    WindowArguments out;
    bool options = true;
    for (const QByteArray& a : args) {
        if (options && a == "--") {
            options = false;
            continue;
        }
        if (options && a.size() > 1 && a.startsWith('-')) {
            if (a == "-h" || a == "--help" || a == "-V" || a == "--version") {
                continue;
            }
            // With qtOptionsTaken false, "-platform" may still be Qt's and passes; "--nosuch" is
            // judged in either case.
            if (qtOptionsTaken || a.startsWith("--")) {
                out.problem =
                    QStringLiteral("tessaloom: unknown option '%1' (see tessaloom --help)")
                        .arg(printableFileName(decodeFileName(a)));
                return out;
            }
            continue;
        }
        // An empty argument names nothing and is dropped.
        if (a.isEmpty()) {
            continue;
        }
        const QString name = decodeFileName(a);
        // A relative name is joined to the current folder and cleaned: "../a.xls" run from
        // /home/u/x gives /home/u/a.xls.
        out.paths.append(name.startsWith(QLatin1Char('/'))
                             ? name
                             : QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + name));
    }
    return out;
}

QString windowHelpText() {
    QString text =
        QStringLiteral(
            "Usage: tessaloom [OPTION...] [FILE_OR_FOLDER...]\n"
            "\n"
            "Opens the window in which spreadsheet files are listed and every e-mail address in\n"
            "the cells of their sheets is extracted, each once. The files are read by\n"
            "LibreOffice, started privately and hidden. Files and folders named are listed\n"
            "at the start, as a drop of them would list them. On the command line, or without\n"
            "a display, use tessaloom-extract.\n"
            "\n"
            "Options:\n"
            "  -h, --help     Print this help and exit.\n"
            "  -V, --version  Print the version and exit.\n"
            "Qt's own options (-platform NAME, -display DISPLAY, ...) are taken as well.\n"
            "\n"
            "Settings (%1, group [Tessaloom]):\n")
            .arg(QString::fromLatin1(settings::kSettingsFileShown));
    // One line per settings-table entry, such as "  Key (default 0): meaning"; an entry with no
    // default text has no parentheses.
    for (const settings::SettingInfo& s : settings::settingsTable()) {
        text += QStringLiteral("  %1").arg(s.key);
        if (!s.defaultText.isEmpty()) {
            text += QStringLiteral(" (default %1)").arg(s.defaultText);
        }
        text += QStringLiteral(": %1\n").arg(s.meaning);
    }
    text += QStringLiteral(
        "\n"
        "Exit status:\n"
        "  0  the window was closed\n"
        "  1  no display could be opened, or LibreOffice cannot be started\n"
        "  2  an option was not understood\n");
    return text;
}

QString windowVersionText() {
    return QStringLiteral("tessaloom %1\n").arg(QStringLiteral(TESSALOOM_VERSION));
}

QString missingDisplayProblem(const QStringList& args) {
    // Any one of these is enough to try: a chosen platform plugin, a -platform argument, or a
    // non-empty DISPLAY or WAYLAND_DISPLAY. Whether that display can be reached is not checked
    // here.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        args.contains(QStringLiteral("-platform")) || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return QString();
    }
    return QStringLiteral(
        "tessaloom: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not "
        "set); tessaloom-extract works without one");
}

DisplayStartGuard::DisplayStartGuard() {
    // The list must exist before the handler is installed, because onStartMessage appends to it
    // without a check.
    heldMessages = new QList<std::pair<QtMsgType, QString>>();
    previousHandler = qInstallMessageHandler(onStartMessage);
}

// Restores the earlier handler first, then replays the held messages through it in their original
// order. If the start failed, the process already ended in onStartMessage and these messages are
// never shown.
DisplayStartGuard::~DisplayStartGuard() {
    qInstallMessageHandler(previousHandler);
    for (const auto& [type, message] : std::as_const(*heldMessages)) {
        qt_message_output(type, QMessageLogContext(), message);
    }
    delete heldMessages;
    heldMessages = nullptr;
}

}  // namespace tsl
