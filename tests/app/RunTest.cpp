#include "WindowFixture.h"
#include "support/WaitUntil.h"

#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace tsl::test {
namespace {

using Kind = ScriptedDialogs::Kind;

class StartExtracting : public WindowTest {
protected:
    void press(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Runs f from the event loop, i.e. the next time the run lets events through. The
    // suite then takes a while over the file, so that the run lets them through at its
    // next candidate.
    void later(std::function<void()> f) {
        QMetaObject::invokeMethod(form.get(), std::move(f), Qt::QueuedConnection);
        QThread::msleep(EventPacer::kIntervalMs + 5);
    }
    // From a reading thread: runs f on the window's thread the next time the run lets events
    // through (f returns false to be run again the time after) and holds the reading until it
    // has. False if the wait for that gave up.
    bool onWindowThreadAndWait(std::function<bool()> f) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto attempt = std::make_shared<std::function<void()>>();
        *attempt = [this, f, done, again = std::weak_ptr(attempt)] {
            if (f()) {
                *done = true;
            } else if (const auto a = again.lock()) {
                later(*a);
            }
        };
        later(*attempt);
        return waitUntil([&done] { return done->load(); });
    }
};

TEST_F(StartExtracting, EmptyFileListOnlySaysNoFilesAdded) {
    Form1& f = loadedForm();
    const int connectsAtStart = suite.connects;  // the start-up check
    f.appendResult("kept@x.org");
    press(f.pushButton(2));
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "No files added.");
    EXPECT_EQ(messages[0].title, "Tessaloom");
    EXPECT_EQ(messages[0].icon, MessageIcon::None);
    EXPECT_EQ(texts(*f.listView2()), QStringList({"kept@x.org"}));
    EXPECT_EQ(f.pointer().state(), Pointer::Default);
    EXPECT_FALSE(f.IsExtracting());
    EXPECT_EQ(suite.connects, connectsAtStart);
}

TEST_F(StartExtracting, AWholeRunFillsTheResultsAndSaysDone) {
    suite.addWorkbook("/w/one.ods", {{{"Ann@Example.com", "x"}, {"", "no address"}},
                                     {{"bob@test.org; carl@test.org"}}});
    suite.addWorkbook("/w/two.ods", {{{"ann@example.com"}, {"", "", "dora@site.net."}}});
    Form1& f = loadedForm();
    f.appendResult("old@x.org");
    f.AddFileToList("/w/one.ods");
    f.AddFileToList("/w/two.ods");
    bool busyMeanwhile = false;
    suite.onOpen([&](const QString& path) {
        if (path == "/w/one.ods") {
            EXPECT_TRUE(onWindowThreadAndWait([&] {
                busyMeanwhile = f.listView1()->cursor().shape() == Qt::WaitCursor;
                return true;
            }));
        }
    });
    Pointer pointerAtDone = Pointer::Busy;
    dialogs.onCall = [&](const ScriptedDialogs::Call&) { pointerAtDone = f.pointer().state(); };

    press(f.pushButton(2));

    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(texts(*f.listView2()),
              QStringList({"Ann@Example.com", "bob@test.org", "carl@test.org", "dora@site.net"}));
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Done.");
    EXPECT_EQ(messages[0].title, "Tessaloom");
    EXPECT_EQ(pointerAtDone, Pointer::Default);
    EXPECT_EQ(f.FileCount(), 2);  // the run leaves the file list alone
    EXPECT_EQ(suite.openDocuments, 0);
    EXPECT_TRUE(errors.reports.empty());

    // Again: the same list again.
    press(f.pushButton(2));
    EXPECT_EQ(f.ResultCount(), 4);
    EXPECT_EQ(f.ResultAt(1), "Ann@Example.com");
}

TEST_F(StartExtracting, WhileRunningTheGuardsHoldAndClearResultsWorks) {
    suite.addWorkbook("/w/1.ods", {{{"a@x.org"}}});
    suite.addWorkbook("/w/2.ods", {{{"b@x.org"}, {"a@x.org c@x.org"}}});
    Form1& f = loadedForm();
    f.show();
    f.AddFileToList("/w/1.ods");
    f.AddFileToList("/w/2.ods");
    f.listView1()->selectAt(1);
    bool checked = false;
    suite.onOpen([&](const QString& path) {
        if (path != "/w/2.ods") {
            return;
        }
        // These arrive as events while the run waits for this file, after the first one's
        // address is in the list.
        EXPECT_TRUE(onWindowThreadAndWait([&] {
            if (f.ResultCount() == 0) {
                return false;
            }
            EXPECT_TRUE(f.IsExtracting());
            EXPECT_TRUE(f.pointer().isBusy());
            press(f.pushButton(2));  // ignored
            QTest::mouseDClick(f.listView1()->viewport(), Qt::LeftButton, Qt::NoModifier,
                               f.listView1()->rowRect(1).center());
            press(f.pushButton(7));
            f.listView2()->selectAt(1);
            QTest::keyClick(f.listView2(), Qt::Key_Delete);
            EXPECT_EQ(f.FileCount(), 2);
            EXPECT_EQ(texts(*f.listView2()), QStringList({"a@x.org"}));
            press(f.pushButton(9));  // not guarded
            EXPECT_EQ(f.ResultCount(), 0);
            checked = true;
            return true;
        }));
    });

    press(f.pushButton(2));

    EXPECT_TRUE(checked);
    // Found after the clear; a@x.org was seen before it and does not come back.
    EXPECT_EQ(texts(*f.listView2()), QStringList({"b@x.org", "c@x.org"}));
    EXPECT_EQ(suite.loads, 2);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "Done.");
}

TEST_F(StartExtracting, AFailingFileIsReportedAndTheRunGoesOn) {
    suite.addUnloadable("/w/bad.ods");
    suite.addWorkbook("/w/good.ods", {{{"g@x.org"}}});
    Form1& f = loadedForm();
    f.AddFileToList("/w/bad.ods");
    f.AddFileToList("/w/good.ods");
    press(f.pushButton(2));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].location, "Form1.PushButton2_Click");
    EXPECT_EQ(texts(*f.listView2()), QStringList({"g@x.org"}));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "Done.");
}

TEST_F(StartExtracting, ClosingTheWindowMidRunEndsItSilently) {
    suite.addWorkbook("/w/1.ods", {{{"a@x.org"}}});
    suite.addWorkbook("/w/2.ods", {{{"b@x.org"}, {"c@x.org"}}});
    suite.addWorkbook("/w/3.ods", {{{"d@x.org"}}});
    Form1& f = loadedForm();
    f.show();
    for (const char* p : {"/w/1.ods", "/w/2.ods", "/w/3.ods"}) {
        f.AddFileToList(p);
    }
    // Closed while the second file loads, once the first one's address is listed.
    suite.onOpen([&](const QString& path) {
        if (path == "/w/2.ods") {
            EXPECT_TRUE(onWindowThreadAndWait([&] {
                if (f.ResultCount() == 0) {
                    return false;
                }
                f.close();
                return true;
            }));
        }
    });

    press(f.pushButton(2));

    EXPECT_TRUE(f.isClosing());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.IsExtracting());
    EXPECT_EQ(texts(*f.listView2()), QStringList({"a@x.org"}));
    // The load in progress failed at once (the suite was ended); the third file was never begun.
    EXPECT_EQ(suite.loadedPaths, QStringList({"/w/1.ods"}));
    EXPECT_EQ(suite.openDocuments, 0);
    EXPECT_GE(suite.aborts, 1);
    EXPECT_GE(suite.shutdowns, 1);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(errors.reports.empty());
    // Nothing more is appended once the window is closed.
    f.appendResult("late@x.org");
    EXPECT_EQ(f.ResultCount(), 1);
}

}  // namespace
}  // namespace tsl::test
