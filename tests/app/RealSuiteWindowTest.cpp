// The window over the real office suite: a private suite process of this test's own.
#include "WindowFixture.h"

#include "sheets/bridge/SuiteFactory.h"
#include "support/SuiteProcesses.h"

namespace tsl::test {
namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + "/sheets/" + name;
}

TEST(RealSuiteWindow, StartExtractingReadsRealWorkbooksAndLeavesNoSuiteBehind) {
    TempSettings settings;
    ScriptedDialogs dialogs;
    RecordingReporter errors;
    const std::unique_ptr<OfficeSuite> suite = createOfficeSuite();
    {
        Form1 form(*suite);
        ASSERT_TRUE(form.Form_Load());
        form.show();
        form.AddFileToList(fixture("book.ods"));
        form.AddFileToList(fixture("small.ods"));  // Ann@Example.com: seen already
        QTest::mouseClick(form.pushButton(2), Qt::LeftButton);
        EXPECT_EQ(texts(*form.listView2()),
                  QStringList({"Last@Corner.example", "d10@sparse.example", "first@one.example",
                               "second@two.example", "made@formula.example", "ann@example.com",
                               "Bob@Example.org"}));
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].text, "Done.");
        EXPECT_TRUE(errors.reports.empty());
        form.close();  // ends the suite with the window
        EXPECT_TRUE(ourSuiteProcesses().empty());
    }
}

TEST(RealSuiteWindow, ClosingMidRunEndsTheSuiteProcessAtOnce) {
    TempSettings settings;
    ScriptedDialogs dialogs;
    RecordingReporter errors;
    const std::unique_ptr<OfficeSuite> suite = createOfficeSuite();
    Form1 form(*suite);
    ASSERT_TRUE(form.Form_Load());
    form.show();
    form.AddFileToList(fixture("book.ods"));
    form.AddFileToList(fixture("small.ods"));
    // Arrives the first time the run lets the window work: while the first file is open.
    bool midRun = false;
    QMetaObject::invokeMethod(
        &form,
        [&] {
            midRun = form.IsExtracting() && !ourSuiteProcesses().empty();
            form.close();
        },
        Qt::QueuedConnection);
    QTest::mouseClick(form.pushButton(2), Qt::LeftButton);
    EXPECT_TRUE(midRun);
    EXPECT_TRUE(form.isClosing());
    EXPECT_FALSE(form.IsExtracting());
    EXPECT_EQ(form.ResultCount(), 0);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

}  // namespace
}  // namespace tsl::test
