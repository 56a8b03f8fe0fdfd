/*
 * Tests Form1's pointer states. Busy puts the wait cursor on every widget. Default takes away
 * every cursor set on a child, so the children inherit again. Hand uses the HAND-M.CUR file if one
 * lies in the program folder when the form loads, and otherwise shows the arrow. An unreadable
 * file gives exactly one error report, and loading carries on.
 */
#include "WindowFixture.h"

#include "app/window/CursorFile.h"

#include <QFile>

namespace tsl::test {
namespace {

using PointerStates = WindowTest;

// Every widget of the window, lists and their viewports included.
std::vector<QWidget*> everyWidget(Form1& f) {
    std::vector<QWidget*> all{&f};
    // `findChildren` searches recursively by default, so list viewports, headers and scroll bars
    // are all included.
    for (QWidget* w : f.findChildren<QWidget*>()) {
        all.push_back(w);
    }
    return all;
}

TEST_F(PointerStates, BusyShowsTheWaitCursorOverTheWholeWindow) {
    Form1& f = loadedForm();
    f.pointer().set(Pointer::Busy);
    EXPECT_TRUE(f.pointer().isBusy());
    for (QWidget* w : everyWidget(f)) {
        EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor) << w->objectName().toStdString();
    }
    f.pointer().set(Pointer::Default);
    EXPECT_FALSE(f.pointer().isBusy());
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    for (QWidget* w : f.findChildren<QWidget*>()) {
        // `WA_SetCursor` is set on a widget that has a cursor of its own. None may keep one, so
        // the children go back to inheriting the window's cursor instead of holding an explicit
        // arrow.
        EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor))
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_F(PointerStates, HandWithoutCursorFileShowsTheArrow) {
    Form1& f = loadedForm();
    EXPECT_FALSE(f.pointer().hasHandCursor());
    f.pointer().set(Pointer::Hand);
    EXPECT_EQ(f.pointer().state(), Pointer::Hand);
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(PointerStates, HandCursorFileBesideTheProgramIsLoadedWithItsHotSpot) {
    const QString shipped = shippedFile("HAND-M.CUR");
    // The shipped cursor file is copied beside the program before the form loads, because that is
    // where loading looks for it.
    ASSERT_TRUE(QFile::copy(shipped, programDir.filePath("HAND-M.CUR"))) << shipped.toStdString();
    Form1& f = loadedForm();
    ASSERT_TRUE(f.pointer().hasHandCursor());
    f.pointer().set(Pointer::Hand);
    for (QWidget* w : everyWidget(f)) {
        ASSERT_EQ(w->cursor().shape(), Qt::BitmapCursor);
    }
    // The hot spot is not the centre of the 32×32 image, so it must have been read from the file.
    EXPECT_EQ(f.listView2()->cursor().hotSpot(), QPoint(7, 0));
    EXPECT_EQ(f.pushButton(3)->cursor().pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(PointerStates, UnreadableCursorFileIsReportedAndStartUpGoesOn) {
    QFile bad(programDir.filePath("HAND-M.CUR"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Bytes that are not a cursor file, so loading it fails.
    bad.write("not a cursor at all");
    bad.close();
    Form1& f = loadedForm();
    EXPECT_FALSE(f.pointer().hasHandCursor());
    ASSERT_EQ(errors.reports.size(), 1u);
    // The one report names the form's load routine and the line recorded for this step.
    EXPECT_EQ(errors.reports[0].location, "Form1.Form_Load");
    EXPECT_EQ(errors.reports[0].line, 102);
    // The later steps ran all the same.
    EXPECT_EQ(f.windowTitle(), "Tessaloom");
    EXPECT_EQ(f.listView2()->heading(), "Results");
}

}  // namespace
}  // namespace tsl::test
