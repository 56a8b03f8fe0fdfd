#pragma once

#include <QString>
#include <QStringList>

// What the window program does with its command line before any display is opened: --help
// and --version print and exit; without a display it says so in one line.
namespace tsl {

enum class WindowRequest { Run, Help, Version };

// args without the program name. Anything else (Qt's own -platform, -display ...) is left
// to the application object.
WindowRequest windowRequest(const QStringList& args);

// The files and folders the command line names, to be added as a drop of them adds them, or
// the one line telling of an option we do not know. args are the arguments (without the
// program name) as bytes; names are decoded byte for byte and taken from the current folder
// when relative. Before the application object took Qt's own options (qtOptionsTaken false)
// only long options are judged, since a single dash may still be Qt's (-platform, -display).
struct WindowArguments {
    QStringList paths;
    QString problem;  // empty when every argument was understood
};
WindowArguments windowArguments(const QList<QByteArray>& args, bool qtOptionsTaken);

QString windowHelpText();
QString windowVersionText();

// Empty when a window can be tried; otherwise the one line to print (no display named by the
// environment, no platform chosen).
QString missingDisplayProblem(const QStringList& args);

// Until the returned guard ends, a failure of the window system to start (Qt's fatal
// message) prints one line on standard error and exits with status 1, instead of aborting.
class DisplayStartGuard {
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

}  // namespace tsl
