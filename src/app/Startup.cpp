/*
 * Runs the main window. It builds Form1 over a suite pool, sends error reports to a message box
 * while the window lives, then loads, centres and shows the window, adds the paths given at start
 * and runs the event loop. The pool is shut down only after the window is destroyed.
 * windowLimitsProblem and runMainWindowWith cover a session with too few free process slots or one
 * that runs out of resources.
 */
#include "app/Startup.h"

#include "app/Form1.h"
#include "app/lists/DragDrop.h"
#include "app/window/ApplicationTitle.h"
#include "app/window/Dialogs.h"
#include "app/window/ErrorBox.h"
#include "common/Resources.h"

#include <QApplication>
#include <QScreen>

namespace tsl {

namespace {

void centre(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        // The available geometry leaves out task bars, and the frame geometry includes the title
        // bar, so the whole window lands centred on the usable area.
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

// Puts the previous reporter back however the window ends.
class ReporterScope {
public:
    // The scope is declared after the box, so it is destroyed first and the previous reporter
    // returns before the box goes away.
    explicit ReporterScope(ErrorReporter* r) : previous_(&errorReporter()) { setErrorReporter(r); }
    ~ReporterScope() { setErrorReporter(previous_); }
    ReporterScope(const ReporterScope&) = delete;
    ReporterScope& operator=(const ReporterScope&) = delete;

private:
    ErrorReporter* previous_;
};

}  // namespace

int runMainWindow(OfficeSuite& suite) {
    SuitePool one(suite);
    return runMainWindow(one);
}

int runMainWindow(SuitePool& suites, const QStringList& open) {
    // Stays 1 when Form_Load refuses to start.
    int code = 1;
    {
        // The inner block destroys the form, box and scope before suites.shutdown runs.
        Form1 form(suites);
        ErrorBox box([&form] { return form.isClosing(); });
        ReporterScope scope(&box);
        if (form.Form_Load()) {
            centre(form);
            form.show();
            addDroppedPaths(form, open);
            code = QApplication::exec();
        }
    }
    suites.shutdown();
    return code;
}

QString windowLimitsProblem() {
    // Measured: the window has 4 threads of its own before any suite, 12 with two.
    constexpr long long kWindowTasks = 8;
    const std::optional<TaskRoom> room = taskRoom();
    // Without a reading there is no problem to report. With a limit of 100 and 95 in use, only 5
    // are free, fewer than 8, so the message is returned.
    if (!room || room->limit - room->inUse >= kWindowTasks) {
        return QString();
    }
    return QStringLiteral(
               "tessaloom: cannot open a window: this session allows this user %1 "
               "processes and threads (ulimit -u), %2 of them in use, and the window "
               "needs about %3 more")
        .arg(room->limit)
        .arg(room->inUse)
        .arg(kWindowTasks);
}

int runMainWindowWith(const std::function<std::unique_ptr<SuitePool>()>& makePool,
                      const QStringList& open) {
    try {
        const std::unique_ptr<SuitePool> suites = makePool();
        return runMainWindow(*suites, open);
    } catch (...) {
        // Failures other than running out of resources are rethrown unchanged; the
        // out-of-resources case is shown in a message and gives exit code 1.
        if (!outOfResourcesInFlight(true)) {
            throw;
        }
        dialogs().message(nullptr, ApplicationTitleFrom(QString::fromLatin1(kProductName)),
                          describeOutOfResources());
        return 1;
    }
}

}  // namespace tsl
