// Runs the window under an X server with the real boxes and dialogs and reads each one's
// title as the window manager gets it (_NET_WM_NAME): the error report's box, the boxes
// titled with the application title, the input box, the add-files and save dialogs and
// the folder browser carry exactly their own titles, nothing appended. The folder
// browser also shows its prompt inside the dialog.
#include "app/Form1.h"
#include "app/window/ErrorBox.h"
#include "common/ErrorReport.h"
#include "support/FakeSuite.h"
#include "support/ModalUser.h"
#include "support/X11ProbeHome.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const QString& what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
        ++failures;
    }
}

// The title the window manager reads, through a connection of our own.
QString titleOnTheServer(QWidget* w) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return QStringLiteral("<no display>");
    }
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(display, static_cast<Window>(w->window()->winId()), name, 0, 1024, False,
                           utf8, &type, &format, &items, &rest, &data) == Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items));
        XFree(data);
    }
    XCloseDisplay(display);
    return title;
}

// An answer that reads the window's title, checks it and then closes the window.
tsl::test::ModalUser::Answer expectTitle(const char* kind, QString expected,
                                         std::function<void(QWidget*)> close) {
    return [kind, expected, close](QWidget* w) {
        const QString title = titleOnTheServer(w);
        if (title.isEmpty()) {
            return false;  // not on the server yet: next tick
        }
        check(title == expected, QStringLiteral("%1 titled \"%2\", expected \"%3\"")
                                     .arg(QString::fromLatin1(kind), title, expected));
        std::printf("%s: \"%s\"\n", kind, qPrintable(title));
        close(w);
        return true;
    };
}

void reject(QWidget* w) {
    static_cast<QDialog*>(w)->reject();
}

void accept(QWidget* w) {
    static_cast<QDialog*>(w)->accept();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!tsl::test::X11ProbeHome::onX11()) {
        return 1;
    }
    tsl::test::X11ProbeHome home;

    tsl::test::FakeSuite suite;
    suite.addWorkbook("/w/good.ods", {{{"ann@example.org"}}});
    tsl::Form1 form(suite);
    tsl::ErrorBox errorBox;
    tsl::setErrorReporter(&errorBox);
    if (!form.Form_Load()) {
        std::fprintf(stderr, "FAIL: load sequence\n");
        return 1;
    }
    form.show();
    tsl::test::ModalUser user;

    // A file that cannot be read: the error report, then "Done.".
    form.AddFileToList("/w/missing.ods");
    form.AddFileToList("/w/good.ods");
    user.then(expectTitle("error report", QStringLiteral("Application Error"), accept));
    user.then(expectTitle("message box", QStringLiteral("Tessaloom"), accept));
    form.pushButton(2)->click();

    user.then(expectTitle("add-files dialog",
                          QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                          reject));
    form.pushButton(1)->click();

    user.then(expectTitle("save dialog", QStringLiteral("Save"), reject));
    form.pushButton(6)->click();

    const QString prompt = QStringLiteral("Please select folder:");
    user.then(expectTitle("input box", QStringLiteral("Tessaloom"), accept));
    user.then(expectTitle("folder browser", prompt, [&](QWidget* w) {
        bool promptShown = false;
        for (const QLabel* label : w->findChildren<QLabel*>()) {
            promptShown = promptShown || (label->isVisible() && label->text() == prompt);
        }
        check(promptShown, QStringLiteral("the folder browser shows its prompt"));
        reject(w);
    }));
    form.pushButton(5)->click();

    check(user.allAnswered(), QStringLiteral("every box and dialog came up"));
    check(titleOnTheServer(&form) == QLatin1String("Tessaloom"), QStringLiteral("window caption"));
    form.close();
    tsl::setErrorReporter(nullptr);
    return failures == 0 ? 0 : 1;
}
