#pragma once

#include "WindowFixture.h"

#include <QFile>
#include <QTemporaryDir>

// The loaded window of WindowTest with results already listed and a folder to save into,
// for the results buttons, skin and hover tests.
namespace tsl::results_test {

class ResultsWindowTest : public test::WindowTest {
protected:
    Form1& loadedForm(const QStringList& results = {}) {
        Form1& f = test::WindowTest::loadedForm();
        for (const QString& r : results) {
            f.appendResult(r);
        }
        return f;
    }

    static QByteArray contentOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void putFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir work;
};

}  // namespace tsl::results_test
