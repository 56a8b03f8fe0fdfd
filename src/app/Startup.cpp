#include "app/Startup.h"

#include "app/Form1.h"
#include "app/lists/DragDrop.h"
#include "app/window/ErrorBox.h"

#include <QApplication>
#include <QScreen>

namespace tsl {

namespace {

void centre(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

// Puts the previous reporter back however the window ends.
class ReporterScope {
public:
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
    int code = 1;
    {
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

}  // namespace tsl
