// The results list at the sizes people meet (a hundred thousand addresses): order, removal,
// clearing, saving and copying all see every appended address, and the view hears of new
// addresses in batches.
#include "ResultsWindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>

namespace tsl::results_test {
namespace {

constexpr int kMany = 100000;

QString addressNo(int n) {
    return QStringLiteral("user%1@host%2.example").arg(n).arg(n % 89);
}

class ManyResults : public ResultsWindowTest {
protected:
    // kMany addresses appended as the run does, without the window getting a turn.
    Form1& filled() {
        // Appends run straight from this loop, so the view never gets a turn during them. Only the
        // row changes, so each address records a different row of the same sheet.
        Form1& f = loadedForm();
        f.show();
        FoundAt where;
        where.file = 1;
        where.path = QStringLiteral("/data/book.ods");
        where.sheetName = QStringLiteral("Contacts");
        for (int n = 1; n <= kMany; ++n) {
            where.row = n;
            f.appendResultAt(addressNo(n), where);
        }
        return f;
    }
    static QByteArray lines(int from, int to, const char* end) {
        QByteArray out;
        for (int n = from; n <= to; ++n) {
            out += addressNo(n).toLatin1() + end;
        }
        return out;
    }
};

TEST_F(ManyResults, AllListedInOrderAndSavedAndCopiedInFull) {
    Form1& f = filled();
    ASSERT_EQ(f.ResultCount(), kMany);
    int outOfOrder = 0;
    for (int n = 1; n <= kMany; ++n) {
        // Mismatches are counted instead of checked one by one, so a fault reports one failure
        // rather than up to 100000. ResultAt is 1-based.
        outOfOrder += f.ResultAt(n) != addressNo(n);
    }
    EXPECT_EQ(outOfOrder, 0);

    // The outputs read the live list, also what the view has not shown yet.
    const QString text = work.filePath("all.txt");
    const QString comma = work.filePath("all.csv");
    dialogs.saveAnswers.push_back({{text}, {}});
    dialogs.saveAnswers.push_back({{comma}, {}});
    // The dialog answers are used in click order. pushButton(6) writes one address per CRLF line
    // to the text path. pushButton(3) writes all addresses joined by commas, with one closing
    // CRLF, to the csv path.
    f.pushButton(6)->click();
    f.pushButton(3)->click();
    EXPECT_EQ(contentOf(text), lines(1, kMany, "\r\n"));
    QByteArray joined = lines(1, kMany, ",");
    // Drops the comma that lines() leaves after the last address.
    joined.chop(1);
    EXPECT_EQ(contentOf(comma), joined + "\r\n");
    // pushButton(4) copies every address to the clipboard, one per CRLF line.
    f.pushButton(4)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toLatin1(), lines(1, kMany, "\r\n"));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ManyResults, EndSelectsTheLastAddressThenDeleteAndDoubleClickRemove) {
    Form1& f = filled();
    ReportList* list = f.listView2();
    list->setFocus();
    // End selects the last row, index kMany because rows are 1-based, and scrolls it into view.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_End);
    ASSERT_EQ(list->selectedIndex(), kMany);
    EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(kMany)));

    // Delete removes the selected last row, so the new last row is address kMany - 1.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(f.ResultCount(), kMany - 1);
    EXPECT_EQ(f.ResultAt(kMany - 1), addressNo(kMany - 1));

    const int third = 3;
    // Home scrolls back to the top so that row 3 is visible for the double-click.
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_TRUE(list->viewport()->rect().contains(list->rowRect(third)));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                       list->rowRect(third).center());
    // Removing row 3 shifts the rest up: row 3 now holds address 4, and the last row, 99998, holds
    // address 99999.
    EXPECT_EQ(f.ResultCount(), kMany - 2);
    EXPECT_EQ(f.ResultAt(third), addressNo(third + 1));
    EXPECT_EQ(f.ResultAt(kMany - 2), addressNo(kMany - 1));
}

TEST_F(ManyResults, ClearResultsThenAppendingStartsAfresh) {
    Form1& f = filled();
    f.pushButton(9)->click();
    EXPECT_EQ(f.ResultCount(), 0);
    EXPECT_EQ(f.listView2()->model()->rowCount(), 0);
    f.appendResult("after@clear.org");
    // showAppended passes the pending appends to the model at once. Without it the model would
    // stay at 0 rows until the window gets a turn.
    f.listView2()->showAppended();
    EXPECT_EQ(f.listView2()->model()->rowCount(), 1);
    EXPECT_EQ(f.ResultAt(1), "after@clear.org");
    EXPECT_EQ(f.listView2()->toolTipAt(1), "after@clear.org");
}

// ---- Batches ----

using Batches = ResultsWindowTest;

// Appends update the result count at once but reach the model only later, in one insertion of rows
// 0 to 999.
TEST_F(Batches, AppendsReachTheViewAllAtOnceWhenTheWindowGetsItsTurn) {
    Form1& f = loadedForm();
    f.show();
    QSignalSpy inserted(f.listView2()->model(), &QAbstractItemModel::rowsInserted);
    for (int n = 1; n <= 1000; ++n) {
        f.appendResult(addressNo(n));
    }
    EXPECT_EQ(f.ResultCount(), 1000);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(f.listView2()->model()->rowCount(), 0);

    EXPECT_TRUE(test::waitUntil([&] { return f.listView2()->model()->rowCount() == 1000; }));
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted carries the parent, the first row and the last row, so entries 1 and 2 are the
    // first and last rows.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 999);
    EXPECT_EQ(f.listView2()->model()->index(999, 0).data().toString(), addressNo(1000));
}

// Counts the paint events of a widget while a condition holds.
class PaintCounter final : public QObject {
public:
    // The filter stays on the widget for the counter's lifetime.
    PaintCounter(QWidget* w, std::function<bool()> when) : w_(w), when_(std::move(when)) {
        w_->installEventFilter(this);
    }
    ~PaintCounter() override { w_->removeEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets every paint go through. The counter only watches, and counts only while
    // when_ is true.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && when_()) {
            ++paints;
        }
        return false;
    }

private:
    QWidget* w_;
    std::function<bool()> when_;
};

TEST_F(Batches, ARunShowsItsAddressesInOrderedBatchesAndRepaintsMeanwhile) {
    constexpr int kSheets = 10;
    constexpr int kRowsPerSheet = 300;
    constexpr int kAll = kSheets * kRowsPerSheet;
    std::vector<test::FakeSheet> sheets(kSheets);
    for (int n = 1; n <= kAll; ++n) {
        // 300 addresses go to each sheet: n = 300 lands in sheet 0 and n = 301 in sheet 1.
        sheets[static_cast<size_t>((n - 1) / kRowsPerSheet)].push_back({addressNo(n)});
    }
    suite.addWorkbook("/w/many.ods", sheets);
    // A slow suite: every sheet's cells take a while to come.
    suite.onReadBlock([] { QThread::msleep(EventPacer::kIntervalMs * 2); });
    Form1& f = loadedForm();
    f.show();
    f.AddFileToList("/w/many.ods");
    ReportList* list = f.listView2();
    std::vector<std::pair<int, int>> batches;
    int shownWhileRunning = 0;
    // Records every inserted range. shownWhileRunning keeps the row count shown during the last
    // insertion that arrived while the run was still active.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         batches.emplace_back(first, last);
                         if (f.IsExtracting()) {
                             shownWhileRunning = last + 1;
                         }
                     });
    PaintCounter painted(list->viewport(), [&] { return f.IsExtracting(); });

    f.pushButton(2)->click();
    // The click returns after the run, and showAppended then passes whatever was still pending.
    list->showAppended();

    EXPECT_EQ(f.ResultCount(), kAll);
    EXPECT_GT(shownWhileRunning, 0);
    EXPECT_GT(painted.paints, 0);
    ASSERT_FALSE(batches.empty());
    // Fewer than 300 batches for 3000 rows means batches of more than ten rows on average.
    EXPECT_LT(static_cast<int>(batches.size()), kAll / 10);
    int next = 0;
    // The batches must be contiguous and in order, each starting where the last one ended, and
    // together they must reach all 3000 rows.
    for (const auto& [first, last] : batches) {
        EXPECT_EQ(first, next);
        next = last + 1;
    }
    EXPECT_EQ(next, kAll);
    EXPECT_EQ(list->model()->index(kAll - 1, 0).data().toString(), addressNo(kAll));
}

}  // namespace
}  // namespace tsl::results_test
