// Keyboard navigation keeps the current entry in view in both lists, and a focused list
// shows that it has the focus.
#include "WindowFixture.h"

#include <QImage>
#include <QScrollBar>

namespace tsl::test {
namespace {

// Enough entries that the list must scroll; the PageKeys test checks that the scroll bar moved.
constexpr int kEntries = 300;

// One parameter row: which list to fill, the keys to press and the entry expected to be current
// afterwards.
struct KeyWalk {
    const char* name;
    int list;                   // 1 or 2
    std::vector<Qt::Key> keys;  // pressed in order, starting on the first entry
    int expectedCurrent;        // 1-based
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
void PrintTo(const KeyWalk& w, std::ostream* os) {
    *os << w.name;
}

class Navigation : public WindowTest, public ::testing::WithParamInterface<KeyWalk> {
protected:
    // Fills list 1 through `AddFileToList` or list 2 through `appendResult`. It shows the window
    // so the rows have real geometry for `rowRect` and the viewport. Then it focuses the list and
    // selects entry 1, which is the starting point each KeyWalk assumes.
    ReportList* filledList() {
        Form1& f = loadedForm();
        for (int n = 1; n <= kEntries; ++n) {
            if (GetParam().list == 1) {
                f.AddFileToList(QStringLiteral("/data/book%1.ods").arg(n));
            } else {
                f.appendResult(QStringLiteral("user%1@example.org").arg(n));
            }
        }
        f.show();
        // Any value other than 1 picks the results list.
        ReportList* list = GetParam().list == 1 ? f.listView1() : f.listView2();
        list->setFocus();
        list->selectAt(1);
        return list;
    }
};

TEST_P(Navigation, KeepsTheCurrentEntryInView) {
    ReportList* list = filledList();
    for (const Qt::Key key : GetParam().keys) {
        QTest::keyClick(list, key);
    }
    // `currentIndex().row()` is 0-based, while the expectations, `selectedIndex` and `rowRect` are
    // 1-based.
    const int current = list->currentIndex().row() + 1;
    EXPECT_EQ(current, GetParam().expectedCurrent);
    EXPECT_EQ(list->selectedIndex(), GetParam().expectedCurrent);
    // `QRect::contains` with a rectangle requires the whole row to lie inside the viewport, so a
    // row that is only partly visible fails.
    EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(current)))
        << "row rect " << list->rowRect(current).top() << ".." << list->rowRect(current).bottom()
        << " viewport height " << list->viewport()->height();
}

// Builds n presses of the same key; e.g. `times(40, Qt::Key_Down)` starting on entry 1 ends on
// entry 41.
std::vector<Qt::Key> times(int n, Qt::Key key) {
    return std::vector<Qt::Key>(static_cast<size_t>(n), key);
}

// Takes `a` by value and appends `b`; e.g. `then({End}, times(40, Up))` is 41 keys that end on 300
// − 40 = 260.
std::vector<Qt::Key> then(std::vector<Qt::Key> a, const std::vector<Qt::Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The name generator returns each KeyWalk's name, so the names must be unique and made only of
// letters, digits and underscores, as gtest requires. In FilesPageDownToTheEnd, 60 Page Down
// presses reach entry 300 from entry 1 as long as a page moves at least five rows (60 × 5 = 300 ≥
// 299), and extra presses stay on the last entry.
INSTANTIATE_TEST_SUITE_P(
    BothLists, Navigation,
    ::testing::Values(KeyWalk{"FilesEnd", 1, {Qt::Key_End}, kEntries},
                      KeyWalk{"ResultsEnd", 2, {Qt::Key_End}, kEntries},
                      KeyWalk{"FilesEndThenHome", 1, {Qt::Key_End, Qt::Key_Home}, 1},
                      KeyWalk{"FilesDownPastTheBottom", 1, times(40, Qt::Key_Down), 41},
                      KeyWalk{"ResultsDownPastTheBottom", 2, times(40, Qt::Key_Down), 41},
                      KeyWalk{"FilesEndThenUp", 1, then({Qt::Key_End}, times(40, Qt::Key_Up)),
                              kEntries - 40},
                      KeyWalk{"FilesPageDownToTheEnd", 1, times(60, Qt::Key_PageDown), kEntries}),
    [](const auto& p) { return std::string(p.param.name); });

// Page Down moves by a page, whose length depends on the font: the test above knows only
// that the current entry went down and stays in view.
using PageKeys = WindowTest;

TEST_F(PageKeys, PageDownInTheFileListMovesAndShowsTheEntry) {
    Form1& f = loadedForm();
    for (int n = 1; n <= kEntries; ++n) {
        f.AddFileToList(QStringLiteral("/data/book%1.ods").arg(n));
    }
    f.show();
    ReportList* list = f.listView1();
    list->setFocus();
    list->selectAt(1);
    QTest::keyClick(list, Qt::Key_PageDown);
    QTest::keyClick(list, Qt::Key_PageDown);
    const int current = list->currentIndex().row() + 1;
    // Two pages from entry 1 must move at least ten rows. The scroll bar check below shows that
    // the view itself scrolled, not only the current entry.
    EXPECT_GT(current, 10);
    EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(current)));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

// ---- Focus indication ----

// The pixels of the list's own frame, outside its viewport, header and scroll bars.
std::vector<QRgb> frameRing(ReportList* list) {
    // Takes the outermost one-pixel ring of the grabbed widget: top and bottom rows, then left and
    // right columns. Corners are taken twice, but in the same order in every grab, so comparisons
    // are unaffected.
    const QImage image = list->grab().toImage();
    std::vector<QRgb> ring;
    const int w = image.width();
    const int h = image.height();
    for (int x = 0; x < w; ++x) {
        ring.push_back(image.pixel(x, 0));
        ring.push_back(image.pixel(x, h - 1));
    }
    for (int y = 0; y < h; ++y) {
        ring.push_back(image.pixel(0, y));
        ring.push_back(image.pixel(w - 1, y));
    }
    return ring;
}

using Focus = WindowTest;

TEST_F(Focus, AFocusedListShowsItsFocus) {
    Form1& f = loadedForm();
    f.AddFileToList("/data/book.ods");
    f.appendResult("ann@example.org");
    f.show();
    // The test waits for the window to be active so that `setFocus` gives each list real keyboard
    // focus, which the `hasFocus` assertions check.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f, kWaitBoundMs));
    for (ReportList* list : {f.listView1(), f.listView2()}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ReportList* other = list == f.listView1() ? f.listView2() : f.listView1();
        // Focus is moved to the other list rather than cleared, so the unfocused grab is taken
        // while the window still has a focused widget.
        other->setFocus();
        ASSERT_FALSE(list->hasFocus());
        const auto unfocused = frameRing(list);
        list->setFocus();
        ASSERT_TRUE(list->hasFocus());
        const auto focused = frameRing(list);
        EXPECT_NE(focused, unfocused);
        other->setFocus();
        // Once focus leaves, the frame must match the first grab pixel for pixel, so the focus
        // look is fully undone.
        EXPECT_EQ(frameRing(list), unfocused);
    }
}

}  // namespace
}  // namespace tsl::test
