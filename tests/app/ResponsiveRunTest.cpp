// The window while the suites are busy for a long time: it repaints, takes clicks, and closing
// it ends the run and the suites at once.
#include "WindowFixture.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace tsl::test {
namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// The window over two in-memory suites sharing the fixture suite's workbooks.
class BusySuites : public WindowTest {
protected:
    Form1& loadedPooledForm() {
        std::vector<OfficeSuite*> raw;
        for (int k = 0; k < 2; ++k) {
            members.push_back(suite.sibling());
            raw.push_back(members.back().get());
        }
        pool = std::make_unique<SuitePool>(raw);
        form = std::make_unique<Form1>(*pool);
        EXPECT_TRUE(form->Form_Load());
        form->show();
        return *form;
    }
    // Runs step on the window's thread every few milliseconds, as long as events are let
    // through, until it returns true.
    void whenEventsFlow(std::function<bool()> step) {
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [this, step] {
            if (step()) {
                ticker.stop();
            }
        });
        ticker.start();
    }
    int cutShort() const {
        int n = 0;
        for (const auto& m : members) {
            n += m->cutShort;
        }
        return n;
    }

    std::vector<std::unique_ptr<FakeSuite>> members;
    std::unique_ptr<SuitePool> pool;
    QTimer ticker;
};

TEST_F(BusySuites, WhileALoadHangsTheWindowRepaintsAndHandlesClicks) {
    suite.addWorkbook("/w/1.ods", {{{"a@x.org", "b@x.org"}}});
    suite.addWorkbook("/w/2.ods", {{{"c@x.org"}}});
    suite.hangOn("/w/2.ods");  // until the checks below are done (kWaitBound at most)
    Form1& f = loadedPooledForm();
    f.AddFileToList("/w/1.ods");
    f.AddFileToList("/w/2.ods");
    PaintCounter counter;
    f.listView2()->viewport()->installEventFilter(&counter);

    int step = 0;
    int paintsBefore = 0;
    bool repainted = false;
    bool clicksHandled = false;
    whenEventsFlow([&] {
        switch (step) {
            case 0:  // the first file is listed, the second one's load hangs
                if (!suite.hanging() || f.ResultCount() != 2) {
                    return false;
                }
                paintsBefore = counter.paints;
                f.listView2()->viewport()->update();
                step = 1;
                return false;
            case 1:
                if (counter.paints == paintsBefore) {
                    return false;
                }
                repainted = true;
                QTest::mouseClick(f.pushButton(9), Qt::LeftButton);  // Clear Results
                QTest::mouseClick(f.pushButton(2), Qt::LeftButton);  // ignored: running
                f.listView1()->selectAt(1);
                QTest::mouseDClick(f.listView1()->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   f.listView1()->rowRect(1).center());
                clicksHandled = f.ResultCount() == 0 && f.FileCount() == 2 && f.IsExtracting() &&
                                f.pointer().isBusy() && dialogs.calls.empty();
                step = 2;
                return false;
            default:
                suite.tripHangs();  // the watchdog ends the hung load
                return true;
        }
    });

    QTest::mouseClick(f.pushButton(2), Qt::LeftButton);

    EXPECT_TRUE(repainted);
    EXPECT_TRUE(clicksHandled);
    EXPECT_EQ(f.ResultCount(), 0);  // cleared; the hung file gave nothing
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].description,
              "/w/2.ods: The office suite did not answer within 120 seconds and was ended.");
    ASSERT_EQ(dialogs.messages().size(), 1u);  // one run, one "Done."
    EXPECT_EQ(dialogs.messages()[0].text, "Done.");
    EXPECT_EQ(members[0]->loads + members[1]->loads, 1);  // the second click loaded nothing
    EXPECT_FALSE(f.IsExtracting());
}

TEST_F(BusySuites, ClosingWhileEverySuiteHangsInALoadEndsTheRunAndTheSuitesAtOnce) {
    suite.addWorkbook("/w/1.ods", {{{"a@x.org"}}});
    suite.addWorkbook("/w/2.ods", {{{"b@x.org"}}});
    suite.addWorkbook("/w/3.ods", {{{"c@x.org"}}});
    suite.hangOn("/w/1.ods");
    suite.hangOn("/w/2.ods");
    Form1& f = loadedPooledForm();
    for (const char* p : {"/w/1.ods", "/w/2.ods", "/w/3.ods"}) {
        f.AddFileToList(p);
    }
    whenEventsFlow([&] {
        if (!suite.hanging()) {
            return false;
        }
        f.close();
        return true;
    });

    QTest::mouseClick(f.pushButton(2), Qt::LeftButton);

    // The loads were ended by the close, not by a watchdog: nothing ever tripped them.
    EXPECT_FALSE(suite.hanging());
    EXPECT_GE(cutShort(), 1);
    EXPECT_TRUE(f.isClosing());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.IsExtracting());
    EXPECT_EQ(f.ResultCount(), 0);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(errors.reports.empty());
    for (const auto& m : members) {
        EXPECT_GE(m->aborts, 1);
        EXPECT_GE(m->shutdowns, 1);
        EXPECT_EQ(m->openDocuments, 0);
    }
}

}  // namespace
}  // namespace tsl::test
