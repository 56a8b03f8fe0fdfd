/*
 * Tests the file list's drop handling and its drag-to-reorder gesture. A drop is simulated by
 * sending a drag-enter then a drop event to the list's viewport, with mime data holding URLs or
 * plain text. Only local file URLs are taken, always as a copy, and dropped folders are expanded
 * into their files. The reorder tests press, move and release the mouse on row centres. They read
 * the FileListDragDrop child the list owns to see whether the gesture is on, which entry is
 * dragged and whether the drag pointer shows. TempTree builds real files under a temporary root,
 * and under() strips that root before comparing.
 */
#include "WindowFixture.h"
#include "app/lists/DragDrop.h"
#include "common/FileNames.h"
#include "support/TempTree.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

namespace tsl::test {
namespace {

using DragDrop = WindowTest;

// Each path becomes a file URL, the form a file manager puts in a drag.
std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) {
        urls << QUrl::fromLocalFile(p);
    }
    data->setUrls(urls);
    return data;
}

std::unique_ptr<QMimeData> textData() {
    auto data = std::make_unique<QMimeData>();
    data->setText("/tmp/looks/like/a/path.ods");
    return data;
}

// Sends drag-enter then drop to the list as a file manager would; returns whether the
// list took the drag, and the action it settled on.
struct DropOutcome {
    bool enterAccepted;
    Qt::DropAction enterAction;
    bool dropAccepted;
};

DropOutcome dragAndDrop(ReportList* list, const QMimeData* data) {
    QWidget* target = list->viewport();
    const QPoint at = target->rect().center();
    // Both copy and move are offered and move is proposed. An accepted enter that then reports
    // CopyAction shows the list chose the copy itself.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(target, &drop);
    // The events live on the stack, so their accepted state and action are read before returning.
    return {enter.isAccepted(), enter.dropAction(), drop.isAccepted()};
}

QStringList under(const TempTree& tree, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        // Paths not under the root are kept whole.
        out << (p.startsWith(tree.root() + "/") ? p.mid(tree.root().size() + 1) : p);
    }
    return out;
}

TEST_F(DragDrop, PlainTextIsRefusedAndDropsNothing) {
    Form1& f = loadedForm();
    const auto data = textData();
    const DropOutcome o = dragAndDrop(f.listView1(), data.get());
    EXPECT_FALSE(o.enterAccepted);
    EXPECT_EQ(o.enterAction, Qt::IgnoreAction);
    EXPECT_FALSE(o.dropAccepted);
    EXPECT_EQ(f.FileCount(), 0);
}

TEST_F(DragDrop, RemoteAddressesAreRefused) {
    Form1& f = loadedForm();
    QMimeData data;
    // One remote URL among local ones makes the whole drag refused, the local file included.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.ods"), QUrl("https://example.org/b.ods")});
    const DropOutcome o = dragAndDrop(f.listView1(), &data);
    EXPECT_FALSE(o.enterAccepted);
    EXPECT_EQ(f.FileCount(), 0);
}

// A file manager names a file whose name is not UTF-8 by its percent-encoded bytes; the list
// gets that very file, and so does a folder holding such names.
TEST_F(DragDrop, NamesThatAreNotUtf8KeepTheirBytes) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("alt-\xe9t\xe9.ods");
    tree.file("\xe4rchiv/x.ods");
    const QByteArray root = encodeFileName(tree.root());
    QMimeData data;
    // The URLs are built from raw percent-encoded bytes rather than from QString paths, so the
    // list must decode them back to the exact bytes on disk. Comparing through encodeFileName
    // checks those bytes, not the display text.
    data.setUrls(
        {QUrl(QString::fromLatin1("file://" + root.toPercentEncoding("/") + "/alt-%E9t%E9.ods")),
         QUrl(QString::fromLatin1("file://" + root.toPercentEncoding("/") + "/%E4rchiv"))});
    const DropOutcome o = dragAndDrop(f.listView1(), &data);
    EXPECT_TRUE(o.dropAccepted);
    QList<QByteArray> got;
    for (const QString& text : texts(*f.listView1())) {
        got << encodeFileName(text);
    }
    EXPECT_EQ(got, (QList<QByteArray>{root + "/alt-\xe9t\xe9.ods", root + "/\xe4rchiv/x.ods"}));
}

struct DropCase {
    const char* name;
    QStringList dropped;  // relative to the tree
    QStringList expected;
};

class DropTable : public WindowTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTable, AddsInTheOrderOfTheDrop) {
    const DropCase& c = GetParam();
    Form1& f = loadedForm();
    TempTree tree;
    // Files starting with "~" or "." sit beside normal ones. The table then shows they are kept
    // when dropped directly but left out when found inside a dropped folder.
    tree.file("loose/~temp.txt");
    tree.file("loose/.secret");
    tree.file("loose/notes.txt");
    tree.file("one/a.ods");
    tree.file("one/~skip.ods");
    tree.file("one/.hidden.ods");
    tree.file("one/deep/b.xlsx");
    tree.file("two/c.csv");
    QStringList paths;
    for (const QString& r : c.dropped) {
        paths << tree.path(r);
    }
    const auto data = filesData(paths);
    const DropOutcome o = dragAndDrop(f.listView1(), data.get());
    EXPECT_TRUE(o.enterAccepted);
    EXPECT_EQ(o.enterAction, Qt::CopyAction);  // never a move: the source keeps its files
    EXPECT_TRUE(o.dropAccepted);
    EXPECT_EQ(under(tree, texts(*f.listView1())), c.expected);
    EXPECT_TRUE(errors.reports.empty());
}

// The expected lists show three rules. The drop order is kept across items, a folder's direct
// files come before those in its subfolders, and a path that does not exist is still added.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTable,
    ::testing::Values(
        // Files go in as they are: no extension, "~" or hidden test.
        DropCase{"Files",
                 {"loose/notes.txt", "loose/~temp.txt", "loose/.secret"},
                 {"loose/notes.txt", "loose/~temp.txt", "loose/.secret"}},
        DropCase{"Folder", {"one"}, {"one/a.ods", "one/deep/b.xlsx"}},
        DropCase{"TwoFolders", {"two", "one"}, {"two/c.csv", "one/a.ods", "one/deep/b.xlsx"}},
        DropCase{"FolderAndFiles",
                 {"loose/notes.txt", "one", "two/c.csv"},
                 {"loose/notes.txt", "one/a.ods", "one/deep/b.xlsx", "two/c.csv"}},
        DropCase{"VanishedPathIsAddedAsGiven", {"nothing-here.ods"}, {"nothing-here.ods"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The reorder gesture ----

class Reorder : public WindowTest {
protected:
    Form1& shownWith(const QStringList& entries) {
        Form1& f = loadedForm();
        for (const QString& e : entries) {
            f.AddFileToList(e);
        }
        f.show();
        return f;
    }
    // Rows count from 1, and rowRect gives a row's rectangle in viewport coordinates.
    static QPoint centreOf(ReportList* list, int i) { return list->rowRect(i).center(); }
    static FileListDragDrop* gesture(Form1& f) {
        return f.listView1()->findChild<FileListDragDrop*>();
    }
    static void press(ReportList* list, QPoint at) {
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    static void moveTo(ReportList* list, QPoint at) {
        // The event carries no button that changed but the left button held, the way a drag move
        // arrives.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
    }
    static void release(ReportList* list, QPoint at) {
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

TEST_F(Reorder, ThirdOfFiveMovedDownOverTwoEntries) {
    Form1& f = shownWith({"1", "2", "3", "4", "5"});
    ReportList* list = f.listView1();
    ASSERT_NE(gesture(f), nullptr);
    // Pressing on row 3 starts the gesture with entry 3 as the dragged one.
    press(list, centreOf(list, 3));
    EXPECT_TRUE(gesture(f)->gestureOn());
    EXPECT_EQ(gesture(f)->draggedPosition(), 3);
    // Entering row 4 exchanges entries 3 and 4. Entering row 5 exchanges again, so the dragged
    // text walks down and the selection follows it to row 5.
    moveTo(list, centreOf(list, 4));
    EXPECT_EQ(texts(*list), QStringList({"1", "2", "4", "3", "5"}));
    moveTo(list, centreOf(list, 5));
    EXPECT_EQ(texts(*list), QStringList({"1", "2", "4", "5", "3"}));
    EXPECT_EQ(list->selectedIndex(), 5);
    release(list, centreOf(list, 5));
    EXPECT_FALSE(gesture(f)->gestureOn());
    // Moving afterwards, without the button, changes nothing.
    moveTo(list, centreOf(list, 1));
    EXPECT_EQ(texts(*list), QStringList({"1", "2", "4", "5", "3"}));
}

TEST_F(Reorder, SkippingEntriesExchangesOnlyTheTwo) {
    Form1& f = shownWith({"1", "2", "3", "4", "5"});
    ReportList* list = f.listView1();
    press(list, centreOf(list, 1));
    // Jumping from row 1 straight to row 4 swaps just those two; entries 2 and 3 keep their
    // places.
    moveTo(list, centreOf(list, 4));
    EXPECT_EQ(texts(*list), QStringList({"4", "2", "3", "1", "5"}));
    release(list, centreOf(list, 4));
}

TEST_F(Reorder, EqualTextsAreNotExchanged) {
    Form1& f = shownWith({"a", "b", "b", "c"});
    ReportList* list = f.listView1();
    press(list, centreOf(list, 2));
    // Rows 2 and 3 both read "b", so no exchange happens and the dragged position stays 2.
    moveTo(list, centreOf(list, 3));
    EXPECT_EQ(texts(*list), QStringList({"a", "b", "b", "c"}));
    EXPECT_EQ(gesture(f)->draggedPosition(), 2);
    // The pressed entry is still the second: it changes places with the fourth.
    moveTo(list, centreOf(list, 4));
    EXPECT_EQ(texts(*list), QStringList({"a", "c", "b", "b"}));
    release(list, centreOf(list, 4));
}

TEST_F(Reorder, PressBesideTheEntriesMovesNothing) {
    Form1& f = shownWith({"1", "2", "3"});
    ReportList* list = f.listView1();
    press(list, centreOf(list, 1));
    release(list, centreOf(list, 1));
    const QRect last = list->rowRect(3);
    // A press 30 pixels below the last row still turns the gesture on, but with no entry under it,
    // so moving over row 3 changes nothing.
    press(list, QPoint(last.center().x(), last.bottom() + 30));
    EXPECT_TRUE(gesture(f)->gestureOn());
    moveTo(list, centreOf(list, 3));
    EXPECT_EQ(texts(*list), QStringList({"1", "2", "3"}));
}

TEST_F(Reorder, RemovedDraggedEntryIsNotExchanged) {
    Form1& f = shownWith({"1", "2", "3"});
    ReportList* list = f.listView1();
    press(list, centreOf(list, 2));
    // The pressed entry is removed before the move, and the move must leave the remaining two as
    // they are.
    list->removeAt(2);
    moveTo(list, centreOf(list, 1));
    EXPECT_EQ(texts(*list), QStringList({"1", "3"}));
    release(list, centreOf(list, 1));
}

TEST_F(Reorder, MovingResetsTheWindowPointerUnlessBusy) {
    Form1& f = shownWith({"1", "2"});
    ReportList* list = f.listView1();
    // Any move over the list puts a Hand pointer back to Default, while a Busy pointer is left
    // alone.
    f.pointer().set(Pointer::Hand);
    moveTo(list, centreOf(list, 1));
    EXPECT_EQ(f.pointer().state(), Pointer::Default);
    f.pointer().set(Pointer::Busy);
    moveTo(list, centreOf(list, 2));
    EXPECT_EQ(f.pointer().state(), Pointer::Busy);
    f.pointer().set(Pointer::Default);
}

TEST_F(Reorder, DragPointerFromTheFileBesideTheProgram) {
    // The gesture picks up drag.ico from beside the program as its bitmap pointer. Without that
    // file the gesture runs with the normal pointer, as the next test shows.
    ASSERT_TRUE(QFile::copy(shippedFile("drag.ico"), programDir.filePath("drag.ico")));
    Form1& f = shownWith({"1", "2", "3"});
    ReportList* list = f.listView1();
    press(list, centreOf(list, 1));
    EXPECT_TRUE(gesture(f)->showsDragPointer());
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(list->viewport()->cursor().pixmap().isNull());
    // Still there after a move resets the window's pointer.
    moveTo(list, centreOf(list, 2));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::BitmapCursor);
    release(list, centreOf(list, 2));
    EXPECT_FALSE(gesture(f)->showsDragPointer());
    EXPECT_NE(list->viewport()->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(Reorder, WithoutDragIcoTheGestureStillWorks) {
    Form1& f = shownWith({"1", "2", "3"});
    ReportList* list = f.listView1();
    press(list, centreOf(list, 1));
    EXPECT_FALSE(gesture(f)->showsDragPointer());
    EXPECT_NE(list->viewport()->cursor().shape(), Qt::BitmapCursor);
    moveTo(list, centreOf(list, 2));
    EXPECT_EQ(texts(*list), QStringList({"2", "1", "3"}));
    release(list, centreOf(list, 2));
}

TEST_F(Reorder, ScrollsNearTheListsOwnBottomEdgeOnly) {
    QStringList entries;
    for (int i = 1; i <= 40; ++i) {
        entries << QString::number(i);
    }
    Form1& f = shownWith(entries);
    ReportList* list = f.listView1();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    // The last entry that is fully in view, and the one cut by the bottom edge.
    int lastFull = 1;
    // Counts rows until the next one reaches the viewport's bottom edge, so row lastFull+1 is the
    // one that is cut off.
    while (list->rowRect(lastFull + 1).bottom() < list->viewport()->height()) {
        ++lastFull;
    }
    ASSERT_LT(lastFull, 39);
    press(list, centreOf(list, 2));
    // Row 3 is in the middle of the view, so the bar stays at 0. Only a point two pixels above the
    // viewport's bottom starts the scrolling.
    moveTo(list, centreOf(list, 3));  // in the middle: no scrolling
    EXPECT_EQ(bar->value(), 0);
    const QPoint nearBottom(centreOf(list, 1).x(), list->viewport()->height() - 2);
    moveTo(list, nearBottom);
    EXPECT_GT(bar->value(), 0);
    release(list, nearBottom);
    // Entry "2", dragged from row 3, ends at the row that was cut by the bottom edge before
    // scrolling.
    EXPECT_EQ(list->textAt(lastFull + 1), "2");
}

}  // namespace
}  // namespace tsl::test
