// Runs under an X server: fills the results list, presses "Copy Results To Clipboard",
// closes the box that follows, and then lets a separate program (xclip) read the
// clipboard while this process keeps serving it from its event loop.
#include "app/Dialogs.h"
#include "app/Form1.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "support/FakeSuite.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return fail("not running on an X server");
    }
    QTemporaryDir home;
    tsl::settings::useFile(home.filePath("settings.ini"));
    tsl::setProgramFolder(home.path());

    tsl::test::FakeSuite suite;
    tsl::Form1 form(suite);
    if (!form.Form_Load()) {
        return fail("load sequence");
    }
    form.show();
    const QStringList addresses{"first@example.org", "Second.Person@example.net", "x@y.io"};
    for (const QString& a : addresses) {
        form.appendResult(a);
    }
    const QByteArray expected = "first@example.org\r\nSecond.Person@example.net\r\nx@y.io\r\n";

    // The real message box: close it as soon as it is up, the way a user presses OK.
    QString boxText;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    closer.start();
    form.pushButton(4)->click();
    closer.stop();
    if (!boxText.startsWith(QLatin1String("Results have been copied to the clipboard."))) {
        return fail("the box after copying was not shown");
    }

    int code = 1;
    QProcess xclip;
    QObject::connect(&xclip, &QProcess::finished, [&](int exitCode, QProcess::ExitStatus) {
        const QByteArray got = xclip.readAllStandardOutput();
        if (exitCode != 0) {
            std::fprintf(stderr, "FAIL: xclip: %s\n", xclip.readAllStandardError().constData());
        } else if (got != expected) {
            std::fprintf(stderr, "FAIL: xclip read %s\n", got.toPercentEncoding().constData());
        } else {
            std::printf("xclip read the copied results\n");
            code = 0;
        }
        app.quit();
    });
    QObject::connect(&xclip, &QProcess::errorOccurred, [&](QProcess::ProcessError) {
        std::fprintf(stderr, "FAIL: cannot run xclip\n");
        app.quit();
    });
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    app.exec();
    tsl::settings::useFile(QString());
    return code;
}
