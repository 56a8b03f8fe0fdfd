/*
 * Checks the loaded main window against its designed layout: each control's place, caption, font
 * and list columns from a table in twips, plus the numbered button accessors, the fixed window
 * size and flags, titles and tooltips, tab order, first focus, enabled buttons and how long paths
 * stay readable. Every test builds the window through the fixture's loadedForm, so Form_Load has
 * already run before any control is looked at.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>

namespace tsl::test {
namespace {

// Positions and sizes are in twips, and the tests turn them into pixels by dividing by 15; for
// example, left 120 becomes 8 px and width 7800 becomes 520 px.
struct Placement {
    const char* name;
    int left, top, width, height;  // twips
    const char* text;              // button caption or column heading
};

// There are eleven rows: two lists and nine buttons. The counts checked after the loop keep this
// table complete against the window's real children.
const Placement kControls[] = {
    {"ListView1", 120, 120, 7800, 2535, "LibreOffice Calc File(s)"},
    {"PushButton1", 120, 2745, 3840, 405, "Add LibreOffice Calc Files"},
    {"PushButton5", 4080, 2745, 3840, 405, "Add All LO Calc Files In Folder"},
    {"PushButton7", 120, 3240, 3840, 405, "Clear List"},
    {"PushButton8", 4080, 3240, 3840, 405, "Load Sample/Example Files"},
    {"PushButton2", 120, 3735, 7800, 405, "Start Extracting"},
    {"ListView2", 120, 4245, 7800, 2535, "Results"},
    {"PushButton6", 120, 6870, 3840, 405, "Save Results As Text File"},
    {"PushButton3", 4080, 6870, 3840, 405, "Save As Comma Delimited"},
    {"PushButton4", 120, 7365, 3840, 405, "Copy Results To Clipboard"},
    {"PushButton9", 4080, 7365, 3840, 405, "Clear Results"},
};

using WindowLayout = WindowTest;

TEST_F(WindowLayout, EveryControlSitsAtItsDesignedPlace) {
    Form1& f = loadedForm();
    for (const Placement& p : kControls) {
        SCOPED_TRACE(p.name);
        auto* w = f.findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr);
        // Integer division truncates; for example, PushButton1 (120, 2745, 3840, 405) must sit at
        // QRect(8, 183, 256, 27).
        EXPECT_EQ(w->geometry(), QRect(p.left / 15, p.top / 15, p.width / 15, p.height / 15));
        // Any widget that is not a ReportList must be a QPushButton. If it is neither, the ASSERT
        // below ends the whole test at that widget.
        if (auto* list = qobject_cast<ReportList*>(w)) {
            EXPECT_EQ(list->model()->columnCount(), 1);
            EXPECT_EQ(list->heading(), QString::fromLatin1(p.text));
            // 7000 / 15 is 466.67, so the column width is expected rounded up to 467, unlike the
            // geometry above, which is truncated.
            EXPECT_EQ(list->columnWidth(0), 467);  // 7000 twips
            EXPECT_FALSE(list->isHeaderHidden());
        } else {
            auto* b = qobject_cast<QPushButton*>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), QString::fromLatin1(p.text));
            EXPECT_DOUBLE_EQ(b->font().pointSizeF(), 11.25);
            EXPECT_TRUE(b->font().bold());
        }
    }
    // Without these counts, a control missing from the table would go unnoticed.
    EXPECT_EQ(f.findChildren<QPushButton*>().size(), 9);
    EXPECT_EQ(f.findChildren<ReportList*>().size(), 2);
}

TEST_F(WindowLayout, AccessorsFindTheControlsByTheirNames) {
    Form1& f = loadedForm();
    EXPECT_EQ(f.listView1()->objectName(), "ListView1");
    EXPECT_EQ(f.listView2()->objectName(), "ListView2");
    for (int n = 1; n <= 9; ++n) {
        ASSERT_NE(f.pushButton(n), nullptr);
        EXPECT_EQ(f.pushButton(n)->objectName(), QStringLiteral("PushButton%1").arg(n));
    }
    // Numbers outside 1..9 give nullptr rather than some other widget.
    EXPECT_EQ(f.pushButton(0), nullptr);
    EXPECT_EQ(f.pushButton(10), nullptr);
}

TEST_F(WindowLayout, WindowIsFixedWhiteBoldArialWithMinimizeButNoMaximize) {
    Form1& f = loadedForm();
    EXPECT_EQ(f.size(), QSize(536, 525));
    // Equal minimum and maximum sizes are what keep the 536x525 window from being resized.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(f.autoFillBackground());
    EXPECT_EQ(f.font().family(), "Arial");
    EXPECT_DOUBLE_EQ(f.font().pointSizeF(), 9.0);
    EXPECT_TRUE(f.font().bold());
    EXPECT_TRUE(f.listView1()->font().bold());
    EXPECT_DOUBLE_EQ(f.listView2()->font().pointSizeF(), 9.0);
    // Where Arial itself is absent, a font of the same metrics stands in.
    EXPECT_TRUE(QFontInfo(f.font()).bold());
}

TEST_F(WindowLayout, CaptionIconTitleAndToolTips) {
    Form1& f = loadedForm();
    EXPECT_EQ(f.windowTitle(), "Tessaloom");
    EXPECT_FALSE(f.windowIcon().isNull());
    EXPECT_EQ(f.applicationTitle(), "Tessaloom");
    EXPECT_EQ(f.listView1()->toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move | line to right "
              "and out of window to reveal full names.");
    EXPECT_EQ(f.listView2()->toolTip(),
              "Double-click item to remove it. Move | line to right and out of window to reveal "
              "full names.");
}

TEST_F(WindowLayout, TabOrderRunsThroughTheListsThenTheButtons) {
    Form1& f = loadedForm();
    const QStringList expected{"ListView1",   "ListView2",   "PushButton1", "PushButton5",
                               "PushButton7", "PushButton2", "PushButton6", "PushButton3",
                               "PushButton9", "PushButton4", "PushButton8"};
    QStringList seen;
    QWidget* w = f.listView1();
    // The loop walks the focus chain from the file list and records only list and button names. It
    // stops when the chain comes back to the start, or after 20 names, so a chain that keeps
    // cycling without returning still ends.
    do {
        const QString name = w->objectName();
        if (name.startsWith("ListView") || name.startsWith("PushButton")) {
            seen << name;
        }
        w = w->nextInFocusChain();
    } while (w != f.listView1() && seen.size() < 20);
    // PushButton8 comes last even though it sits beside PushButton7, and PushButton9 comes before
    // PushButton4.
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowLayout, FileListHasTheFocusWhenTheWindowOpens) {
    Form1& f = loadedForm();
    f.show();
    // Focus is read only after the window is exposed and activated; before that, focusWidget can
    // still be empty.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, kWaitBoundMs));
    f.activateWindow();
    EXPECT_EQ(f.focusWidget(), f.listView1());
}

TEST_F(WindowLayout, EveryButtonIsEnabled) {
    Form1& f = loadedForm();
    for (int n = 1; n <= 9; ++n) {
        EXPECT_TRUE(f.pushButton(n)->isEnabled()) << n;
    }
}

TEST_F(WindowLayout, LongPathsStayReachable) {
    Form1& f = loadedForm();
    // The folder segment is 300 characters, far wider than the 467 px column.
    const QString longPath = "/data/" + QString(300, 'x') + "/book.ods";
    f.AddFileToList(longPath);
    ReportList* list = f.listView1();
    // Rows are 1-based here, as in the fixture's texts helper; the tooltip carries the full path.
    EXPECT_EQ(list->toolTipAt(1), longPath);
    // An interactive header, no stretched last section and a scroll bar that is not forced off
    // together let the user drag the column edge past the view and scroll to read the name.
    EXPECT_EQ(list->header()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_NE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(list->header()->stretchLastSection());
}

}  // namespace
}  // namespace tsl::test
