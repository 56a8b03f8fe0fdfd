// Runs the real window under an X server with the real dialogs and boxes, answered the way
// a user would: saves the results through "Save Results As Text File" and "Save As Comma
// Delimited" (the second over an existing file, answering Yes), presses "Copy Results To
// Clipboard", closes the box that follows, and then lets a separate program (xclip) read
// the clipboard while this process keeps serving it from its event loop.
#include "app/Form1.h"
#include "support/FakeSuite.h"
#include "support/ModalUser.h"
#include "support/X11ProbeHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using User = tsl::test::ModalUser;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!tsl::test::X11ProbeHome::onX11()) {
        return 1;
    }
    tsl::test::X11ProbeHome home;
    QTemporaryDir out;

    tsl::test::FakeSuite suite;
    tsl::Form1 form(suite);
    if (!form.Form_Load()) {
        std::fprintf(stderr, "FAIL: load sequence\n");
        return 1;
    }
    form.show();
    for (const char* a : {"first@example.org", "Second.Person@example.net", "x@y.io"}) {
        form.appendResult(QString::fromLatin1(a));
    }

    User user;
    QString saveTitle;
    QString question;
    QString hint;
    const QString textFile = out.filePath("results");  // typed without an extension
    const QString commaFile = out.filePath("comma.csv");
    QFile::copy(QStringLiteral("/dev/null"), commaFile);  // already there: asks first

    auto typeName = [&](const QString& path) {
        return [&saveTitle, path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                return false;
            }
            saveTitle = dialog->windowTitle();
            // Typed into the name field, as a user does (selectFile leaves a focused field
            // as it is).
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                name->setText(path);
            } else {
                dialog->selectFile(path);
            }
            static_cast<QDialog*>(dialog)->accept();
            // A dialog still busy reading its folder may not take the name yet: try again.
            return !dialog->isVisible();
        };
    };
    user.then(typeName(textFile));
    form.pushButton(6)->click();
    check(contentOf(textFile) == "first@example.org\r\nSecond.Person@example.net\r\nx@y.io\r\n",
          "text file");
    check(!QFile::exists(textFile + QStringLiteral(".txt")), "no extension added");
    check(saveTitle == QLatin1String("Save"), "save dialog title");

    user.then(typeName(commaFile));
    user.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            return false;
        }
        question = box->text();
        box->button(QMessageBox::Yes)->click();
        return true;
    });
    form.pushButton(3)->click();
    check(question == QStringLiteral("Are you sure you wish to overwrite ") + commaFile +
                          QStringLiteral(" ?"),
          "overwrite question");
    check(contentOf(commaFile) == "first@example.org,Second.Person@example.net,x@y.io\r\n",
          "comma file");

    user.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            return false;
        }
        hint = box->text();
        box->accept();
        return true;
    });
    form.pushButton(4)->click();
    check(hint.startsWith(QLatin1String("Results have been copied to the clipboard.")),
          "box after copying");
    check(user.allAnswered(), "every dialog came up");

    const QByteArray expected = "first@example.org\r\nSecond.Person@example.net\r\nx@y.io\r\n";
    QProcess xclip;
    QObject::connect(&xclip, &QProcess::finished, [&](int exitCode, QProcess::ExitStatus) {
        const QByteArray got = xclip.readAllStandardOutput();
        if (exitCode != 0) {
            std::fprintf(stderr, "FAIL: xclip: %s\n", xclip.readAllStandardError().constData());
            ++failures;
        } else {
            check(got == expected, "xclip read the copied results");
            std::printf("xclip read %s\n", got.toPercentEncoding().constData());
        }
        app.quit();
    });
    QObject::connect(&xclip, &QProcess::errorOccurred, [&](QProcess::ProcessError) {
        std::fprintf(stderr, "FAIL: cannot run xclip\n");
        ++failures;
        app.quit();
    });
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    app.exec();
    return failures == 0 ? 0 : 1;
}
