// The usual keys and the context menus of both lists.
#include "WindowFixture.h"

#include "app/lists/ListContextMenus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace tsl::test {
namespace {

using ListMenus = WindowTest;

// The window shown and active, so that its keys reach it.
Form1& shownForm(Form1& f) {
    // Uses `EXPECT` rather than `ASSERT`, because gtest's fatal assertions only work in functions
    // returning void; a window that never becomes active fails the test but the test still runs
    // on.
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f, kWaitBoundMs));
    return f;
}

// Returns the first action whose text matches exactly, including the ellipsis character. A missing
// entry records a non-fatal failure and returns nullptr.
QAction* entry(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

// Separators are skipped, so the expected lists name only real entries, in menu order.
QStringList entryTexts(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) {
        if (!a->isSeparator()) {
            out << a->text();
        }
    }
    return out;
}

TEST_F(ListMenus, CtrlASelectsAllOfTheFocusedListAndCtrlCCopiesTheSelectedResults) {
    Form1& f = shownForm(loadedForm());
    f.AddFileToList("/a/1.ods");
    f.AddFileToList("/a/2.ods");
    for (const char* a : {"ann@example.org", "bo@example.org", "cy@example.org"}) {
        f.appendResult(a);
    }
    // Seeds the clipboard so that a Ctrl+C which copies nothing cannot pass on text left over from
    // an earlier copy.
    QGuiApplication::clipboard()->setText("before");

    f.listView2()->setFocus();
    QTest::keyClick(f.listView2(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(*f.listView2()), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(selectedRows(*f.listView1()).isEmpty());  // the other list keeps its own

    QTest::keyClick(f.listView2(), Qt::Key_C, Qt::ControlModifier);
    // Each selected result is followed by CRLF, the last one included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "ann@example.org\r\nbo@example.org\r\ncy@example.org\r\n");
    EXPECT_TRUE(dialogs.calls.empty());  // no message box for a key

    // Two picked by hand: only they are copied.
    f.listView2()->selectAt(3);
    // Row 3 is selected and a Ctrl-click adds row 1, so the copy holds ann and cy, in list order
    // rather than click order.
    QTest::mouseClick(f.listView2()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      f.listView2()->rowRect(1).center());
    QTest::keyClick(f.listView2(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ann@example.org\r\ncy@example.org\r\n");

    f.listView1()->setFocus();
    QTest::keyClick(f.listView1(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A in the file list selects only its own two rows.
    EXPECT_EQ(selectedRows(*f.listView1()), (QList<int>{1, 2}));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ListMenus, CtrlQClosesTheWindow) {
    Form1& f = shownForm(loadedForm());
    // The key is sent to the window itself, not to a list, and must both mark it closing and hide
    // it.
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(f.isClosing());
    EXPECT_FALSE(f.isVisible());
}

TEST_F(ListMenus, ResultsMenuCopiesRemovesAndShowsWhereFound) {
    Form1& f = loadedForm();
    FoundAt where;
    where.path = "/data/club.ods";
    where.sheetName = "Members";
    where.row = 4;
    where.column = 2;
    // Only ann carries a FoundAt location; the where-found message for row 1 must equal that row's
    // tool tip and carry the application title.
    f.appendResultAt("ann@example.org", where);
    f.appendResult("bo@example.org");
    f.appendResult("cy@example.org");
    f.listView2()->selectAt(1);

    // The menu is built directly for the current selection (row 1) instead of through a
    // right-click.
    std::unique_ptr<QMenu> menu(buildResultsMenu(f, &f));
    EXPECT_EQ(entryTexts(*menu), (QStringList{"Copy", "Remove", "Show Where Found",
                                              "Save with where found\u2026", "Select All"}));
    entry(*menu, "Show Where Found")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, f.listView2()->toolTipAt(1));
    EXPECT_TRUE(dialogs.messages()[0].text.contains("club.ods"));
    EXPECT_TRUE(dialogs.messages()[0].text.contains("Members"));
    EXPECT_EQ(dialogs.messages()[0].title, f.applicationTitle());

    entry(*menu, "Select All")->trigger();
    // After Select All, deselecting model row 0-based 1 (the second entry, bo) leaves rows 1 and
    // 3. Copy therefore gives ann and cy, and Remove leaves only bo.
    f.listView2()->selectionModel()->select(
        f.listView2()->model()->index(1, 0),
        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    entry(*menu, "Copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ann@example.org\r\ncy@example.org\r\n");
    entry(*menu, "Remove")->trigger();
    EXPECT_EQ(texts(*f.listView2()), QStringList{"bo@example.org"});

    // Nothing selected: nothing to copy, remove or show.
    f.listView2()->clearSelection();
    // The enabled states checked are those of a menu built after the selection was cleared.
    std::unique_ptr<QMenu> empty(buildResultsMenu(f, &f));
    EXPECT_FALSE(entry(*empty, "Copy")->isEnabled());
    EXPECT_FALSE(entry(*empty, "Remove")->isEnabled());
    EXPECT_FALSE(entry(*empty, "Show Where Found")->isEnabled());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ListMenus, FileMenuRemovesAndOpensTheContainingFolderThroughTheDialogs) {
    Form1& f = loadedForm();
    for (const char* p : {"/data/a/1.ods", "/data/b/2.ods", "/data/b/3.ods"}) {
        f.AddFileToList(p);
    }
    f.listView1()->selectAt(2);
    // Entry 2 is /data/b/2.ods, so Open Containing Folder must pass "/data/b" to the dialogs as
    // one OpenFolder call. Only the first three entries are compared.
    std::unique_ptr<QMenu> menu(buildFileListMenu(f, &f));
    EXPECT_EQ(entryTexts(*menu).mid(0, 3),
              (QStringList{"Remove", "Open Containing Folder", "Select All"}));
    entry(*menu, "Open Containing Folder")->trigger();
    ASSERT_EQ(dialogs.callsOf(ScriptedDialogs::Kind::OpenFolder).size(), 1u);
    EXPECT_EQ(dialogs.callsOf(ScriptedDialogs::Kind::OpenFolder)[0].text, "/data/b");

    entry(*menu, "Select All")->trigger();
    // Select All then Remove empties the whole file list.
    entry(*menu, "Remove")->trigger();
    EXPECT_EQ(f.FileCount(), 0);
}

// While an operation shows the busy pointer, the menus remove nothing, as double-click does.
TEST_F(ListMenus, RemovingWaitsForTheBusyPointer) {
    Form1& f = loadedForm();
    f.AddFileToList("/data/1.ods");
    f.appendResult("ann@example.org");
    f.listView1()->selectAt(1);
    f.listView2()->selectAt(1);
    f.setBusy(true);
    // Calls the removal functions directly, as the menu entries would. While busy they leave both
    // lists alone, and after `setBusy(false)` the same calls remove the selected entries.
    removeSelectedFiles(f);
    removeSelectedResults(f);
    EXPECT_EQ(f.FileCount(), 1);
    EXPECT_EQ(f.ResultCount(), 1);
    f.setBusy(false);
    removeSelectedFiles(f);
    removeSelectedResults(f);
    EXPECT_EQ(f.FileCount(), 0);
    EXPECT_EQ(f.ResultCount(), 0);
}

// A right-click opens the menu on the entry under the pointer, selecting it.
TEST_F(ListMenus, RightClickSelectsTheEntryAndOpensTheMenu) {
    Form1& f = shownForm(loadedForm());
    f.appendResult("ann@example.org");
    f.appendResult("bo@example.org");
    f.listView2()->selectAt(1);
    // Emits the context-menu signal directly at row 2's centre. The handler must replace the
    // selection of row 1 with row 2 and show the results menu.
    emit f.listView2()->customContextMenuRequested(f.listView2()->rowRect(2).center());
    EXPECT_EQ(selectedRows(*f.listView2()), QList<int>{2});
    QMenu* shown = nullptr;
    // The shown menu is found as a visible top-level QMenu; the loop keeps the last one found.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) {
            shown = m;
        }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(entryTexts(*shown).contains("Show Where Found"));
    // The menu is closed so it does not outlive the test.
    shown->close();
}

}  // namespace
}  // namespace tsl::test
