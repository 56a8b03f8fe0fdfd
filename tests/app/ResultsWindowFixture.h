#pragma once

#include "app/Form1.h"
#include "common/ErrorReport.h"
#include "common/Paths.h"
#include "support/FakeSuite.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A loaded window with its own program folder, settings, scripted dialogs and recorded
// error reports, for the results buttons, skin and hover tests.
namespace tsl::results_test {

class KeptReports final : public ErrorReporter {
public:
    KeptReports() { setErrorReporter(this); }
    ~KeptReports() override { setErrorReporter(nullptr); }
    KeptReports(const KeptReports&) = delete;
    KeptReports& operator=(const KeptReports&) = delete;
    void report(const ErrorReport& r) override { reports.push_back(r); }
    std::vector<ErrorReport> reports;
};

class ResultsWindowTest : public ::testing::Test {
protected:
    ResultsWindowTest() { setProgramFolder(programDir.path()); }
    ~ResultsWindowTest() override { setProgramFolder(QString()); }

    Form1& loadedForm(const QStringList& results = {}) {
        form = std::make_unique<Form1>(suite);
        EXPECT_TRUE(form->Form_Load());
        for (const QString& r : results) {
            form->appendResult(r);
        }
        return *form;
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

    test::TempSettings settings;
    QTemporaryDir programDir;
    QTemporaryDir work;
    test::ScriptedDialogs dialogs;
    KeptReports errors;
    test::FakeSuite suite;
    std::unique_ptr<Form1> form;
};

}  // namespace tsl::results_test
