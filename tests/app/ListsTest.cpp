/*
 * Tests the file list and the results list of Form1. Adding keeps order and duplicates. A
 * double-click removes the entry hit, or the selected one when it hits below the last entry.
 * Delete removes the selected result whatever the modifiers. Button 7 clears the file list and
 * button 9 clears the results. While the pointer is Busy, removals and button 7 are refused, but
 * button 9 still works. The helpers turn 1-based rows into viewport points and send mouse events
 * to the viewport, whose coordinates those points use.
 */
#include "WindowFixture.h"

#include <QScrollBar>

namespace tsl::test {
namespace {

using Lists = WindowTest;

// Centre of 1-based row i, in viewport coordinates.
QPoint centreOf(ReportList* list, int i) {
    return list->rowRect(i).center();
}
// A point 20 pixels under the last row, on no entry; it needs at least one entry, so the
// empty-list cases click at (20, 20) instead.
QPoint belowLastItem(ReportList* list) {
    const QRect last = list->rowRect(list->count());
    return QPoint(last.center().x(), last.bottom() + 20);
}
void doubleClick(ReportList* list, QPoint at) {
    // Mouse events go to the viewport because that is where the item view takes its clicks; `at`
    // is viewport-local.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
void click(ReportList* list, QPoint at) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(Lists, AddingKeepsOrderAndDuplicates) {
    Form1& f = loadedForm();
    EXPECT_EQ(f.FileCount(), 0);
    f.AddFileToList("/a/one.ods");
    f.AddFileToList("/a/two.ods");
    f.AddFileToList("/a/one.ods");
    EXPECT_EQ(f.FileCount(), 3);
    EXPECT_EQ(f.FileAt(1), "/a/one.ods");
    EXPECT_EQ(f.FileAt(2), "/a/two.ods");
    EXPECT_EQ(f.FileAt(3), "/a/one.ods");
    // Adding neither selects nor normalises.
    f.AddFileToList("//odd//path.ods");
    EXPECT_EQ(f.FileAt(4), "//odd//path.ods");
    EXPECT_EQ(f.listView1()->selectedIndex(), 0);
}

TEST_F(Lists, DoubleClickRemovesTheEntryClicked) {
    Form1& f = loadedForm();
    // Shown so the list is laid out and rows have positions to click on.
    f.show();
    for (const char* p : {"/a/1.ods", "/a/2.ods", "/a/3.ods"}) {
        f.AddFileToList(p);
    }
    doubleClick(f.listView1(), centreOf(f.listView1(), 2));
    EXPECT_EQ(texts(*f.listView1()), QStringList({"/a/1.ods", "/a/3.ods"}));
}

TEST_F(Lists, DoubleClickBelowTheLastEntryRemovesTheSelectedOne) {
    Form1& f = loadedForm();
    f.show();
    for (const char* p : {"/a/1.ods", "/a/2.ods", "/a/3.ods"}) {
        f.AddFileToList(p);
    }
    // The click selects row 1, so the double-click in the empty space below removes /a/1.ods.
    click(f.listView1(), centreOf(f.listView1(), 1));
    ASSERT_EQ(f.listView1()->selectedIndex(), 1);
    doubleClick(f.listView1(), belowLastItem(f.listView1()));
    EXPECT_EQ(texts(*f.listView1()), QStringList({"/a/2.ods", "/a/3.ods"}));
}

TEST_F(Lists, DoubleClickOnAnEmptyListOrWithoutSelectionDoesNothing) {
    Form1& f = loadedForm();
    f.show();
    // Nothing is listed, and then there is one entry with nothing selected: both double-clicks do
    // nothing and raise neither a dialog nor an error report.
    doubleClick(f.listView1(), QPoint(20, 20));
    EXPECT_EQ(f.FileCount(), 0);
    f.AddFileToList("/a/1.ods");
    doubleClick(f.listView1(), belowLastItem(f.listView1()));
    EXPECT_EQ(f.FileCount(), 1);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(Lists, ClearListEmptiesTheFileListOnlyAndSaysNothing) {
    Form1& f = loadedForm();
    f.AddFileToList("/a/1.ods");
    f.AddFileToList("/a/2.ods");
    f.appendResult("ann@example.com");
    QTest::mouseClick(f.pushButton(7), Qt::LeftButton);
    EXPECT_EQ(f.FileCount(), 0);
    EXPECT_EQ(f.ResultCount(), 1);
    // A second click on the now empty list must still open no dialog.
    QTest::mouseClick(f.pushButton(7), Qt::LeftButton);  // empty list: still nothing shown
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Lists, WhileBusyFileRemovalAndClearListAreRefused) {
    Form1& f = loadedForm();
    f.show();
    f.AddFileToList("/a/1.ods");
    f.AddFileToList("/a/2.ods");
    f.listView1()->selectAt(1);
    // Busy is set through the pointer; the double-click on row 1 and button 7 are both refused, so
    // both files stay.
    f.pointer().set(Pointer::Busy);
    doubleClick(f.listView1(), centreOf(f.listView1(), 1));
    QTest::mouseClick(f.pushButton(7), Qt::LeftButton);
    EXPECT_EQ(f.FileCount(), 2);
    f.pointer().set(Pointer::Default);
    // Once back to Default, the same button clears the list.
    QTest::mouseClick(f.pushButton(7), Qt::LeftButton);
    EXPECT_EQ(f.FileCount(), 0);
}

// One modifier combination for the Delete key, with a label used in test names.
struct KeyCase {
    Qt::KeyboardModifiers modifiers;
    const char* label;
};

// Lets gtest print the case by its label.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.label;
}

class DeleteKey : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DeleteKey, RemovesTheSelectedResultWhateverTheModifiers) {
    Form1& f = loadedForm();
    f.show();
    for (const char* a : {"a@x.org", "b@x.org", "c@x.org"}) {
        f.appendResult(a);
    }
    f.listView2()->selectAt(2);
    QTest::keyClick(f.listView2(), Qt::Key_Delete, GetParam().modifiers);
    EXPECT_EQ(texts(*f.listView2()), QStringList({"a@x.org", "c@x.org"}));
}

// Runs each combination, from no modifier to Shift+Ctrl+Alt together.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, DeleteKey,
    ::testing::Values(KeyCase{Qt::NoModifier, "none"}, KeyCase{Qt::ShiftModifier, "shift"},
                      KeyCase{Qt::ControlModifier, "ctrl"}, KeyCase{Qt::AltModifier, "alt"},
                      KeyCase{Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, "all"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(Lists, ResultRemovalByDoubleClickAndItsGuards) {
    Form1& f = loadedForm();
    f.show();
    ReportList* list = f.listView2();
    // Delete and a double-click on the empty list must not fail or remove anything.
    QTest::keyClick(list, Qt::Key_Delete);  // empty list
    doubleClick(list, QPoint(20, 20));
    for (const char* a : {"a@x.org", "b@x.org", "c@x.org"}) {
        f.appendResult(a);
    }
    QTest::keyClick(list, Qt::Key_Delete);  // nothing selected
    EXPECT_EQ(f.ResultCount(), 3);

    // A double-click on row 3 removes that row without any selection.
    doubleClick(list, centreOf(list, 3));
    EXPECT_EQ(texts(*list), QStringList({"a@x.org", "b@x.org"}));

    click(list, centreOf(list, 1));
    doubleClick(list, belowLastItem(list));
    EXPECT_EQ(texts(*list), QStringList({"b@x.org"}));

    list->selectAt(1);
    f.pointer().set(Pointer::Busy);
    QTest::keyClick(list, Qt::Key_Delete);
    doubleClick(list, centreOf(list, 1));
    EXPECT_EQ(f.ResultCount(), 1);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Lists, OtherKeysKeepTheListsOwnNavigation) {
    Form1& f = loadedForm();
    f.show();
    for (const char* a : {"a@x.org", "b@x.org"}) {
        f.appendResult(a);
    }
    f.listView2()->selectAt(1);
    // Down still moves the selection from 1 to 2 and removes nothing, so only Delete is taken from
    // the list's own key handling.
    QTest::keyClick(f.listView2(), Qt::Key_Down);
    EXPECT_EQ(f.listView2()->selectedIndex(), 2);
    EXPECT_EQ(f.ResultCount(), 2);
}

TEST_F(Lists, ClearResultsWorksEvenWhileBusy) {
    Form1& f = loadedForm();
    f.appendResult("a@x.org");
    f.AddFileToList("/a/1.ods");
    f.pointer().set(Pointer::Busy);
    // Button 9 clears the results even while busy and leaves the file list alone; a second click
    // on the empty list shows nothing.
    QTest::mouseClick(f.pushButton(9), Qt::LeftButton);
    EXPECT_EQ(f.ResultCount(), 0);
    EXPECT_EQ(f.FileCount(), 1);
    QTest::mouseClick(f.pushButton(9), Qt::LeftButton);  // empty: nothing shown
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace tsl::test
