#pragma once

#include "app/Form1.h"
#include "common/ErrorReport.h"
#include "common/Paths.h"
#include "support/FakeSuite.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"
#include "support/ScriptedDialogs.h"
#include "support/TempSettings.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tsl::test {

// A program folder of its own (no HAND-M.CUR unless a test puts one there), a temporary
// settings store, scripted dialogs, recorded error reports and the in-memory suite.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() { setProgramFolder(programDir.path()); }
    ~WindowTest() override { setProgramFolder(QString()); }

    // A window after its load sequence.
    Form1& loadedForm() {
        form = std::make_unique<Form1>(suite);
        EXPECT_TRUE(form->Form_Load());
        return *form;
    }

    TempSettings settings;
    QTemporaryDir programDir;
    ScriptedDialogs dialogs;
    RecordingReporter errors;
    FakeSuite suite;
    std::unique_ptr<Form1> form;
};

// A file that the build puts beside the program.
inline QString shippedFile(const QString& name) {
    QString bin = qEnvironmentVariable("TESSALOOM_BIN_DIR");
    if (bin.isEmpty()) {
        bin = QCoreApplication::applicationDirPath();
    }
    return bin + "/" + name;
}

inline QStringList texts(const ReportList& list) {
    QStringList out;
    for (int i = 1; i <= list.count(); ++i) {
        out << list.textAt(i);
    }
    return out;
}

}  // namespace tsl::test
