/*
 * Tests how moving the mouse over the results window changes its pointer state. `moveOver` sends
 * one synchronous mouse move to a widget. Each test checks `pointer().state()` and, where it
 * matters, the cursor shape. Over any of the nine push buttons the state is Hand, and over the
 * background, either list's viewport, the first list's header or the second list itself it is
 * Default. While Busy is set, moves leave the pointer alone. After a busy click, the Hand comes
 * back only with the next move.
 */
#include "ResultsWindowFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace tsl::results_test {
namespace {

// Delivers the move directly with `sendEvent`, so the hover handling has run by the time this
// returns, with no event loop needed; the point (2, 2) is local to `w` and its global position is
// mapped from it.
void moveOver(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

using Hover = ResultsWindowTest;

TEST_F(Hover, HandOverEveryButtonArrowOverBackgroundAndBothLists) {
    loadedForm({"a@b.cd"});
    QList<QWidget*> offTargets{form.get(), form->listView1()->viewport(),
                               form->listView2()->viewport(), form->listView1()->header(),
                               form->listView2()};
    // Every button is tried against every off-target, so each pairing of a Hand-to-Default
    // transition is covered.
    for (int n = 1; n <= 9; ++n) {
        for (QWidget* off : offTargets) {
            moveOver(form->pushButton(n));
            EXPECT_EQ(form->pointer().state(), Pointer::Hand) << n;
            // `n % 9 + 1` is the next button and wraps around, e.g. n = 9 gives 9 % 9 + 1 = 1, so
            // the pointer leaves one button straight onto another without crossing the background.
            moveOver(form->pushButton(n % 9 + 1));  // straight onto another button
            EXPECT_EQ(form->pointer().state(), Pointer::Hand) << n;
            moveOver(off);
            EXPECT_EQ(form->pointer().state(), Pointer::Default) << off->objectName().toStdString();
        }
    }
}

TEST_F(Hover, BusyPointerIsNeverTouched) {
    loadedForm();
    // Busy is set before any move, so the loop checks that no hover target, buttons included,
    // replaces it.
    form->pointer().set(Pointer::Busy);
    for (int n = 1; n <= 9; ++n) {
        moveOver(form->pushButton(n));
        moveOver(form->listView1()->viewport());
        moveOver(form->listView2()->viewport());
        moveOver(form.get());
    }
    EXPECT_EQ(form->pointer().state(), Pointer::Busy);
    EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(form->pushButton(3)->cursor().shape(), Qt::WaitCursor);
}

TEST_F(Hover, WithoutTheHandImageTheButtonsShowTheArrow) {
    loadedForm();
    // The fixture loads no hand image, so the Hand state has only the arrow to show.
    ASSERT_FALSE(form->pointer().hasHandCursor());
    moveOver(form->pushButton(2));
    EXPECT_EQ(form->pointer().state(), Pointer::Hand);
    EXPECT_EQ(form->pushButton(2)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Hover, WithTheHandImageTheButtonsShowIt) {
    loadedForm();
    form->pointer().setHandCursor(QCursor(Qt::PointingHandCursor));
    moveOver(form->pushButton(5));
    EXPECT_EQ(form->pushButton(5)->cursor().shape(), Qt::PointingHandCursor);
    // Leaving for a list puts the button's arrow back, even though a hand image is set.
    moveOver(form->listView2()->viewport());
    EXPECT_EQ(form->pushButton(5)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Hover, HandComesBackAfterABusyOperationWithTheNextMove) {
    loadedForm({"a@b.cd"});
    // Scripts the answer to the save dialog with a file in the work folder, so the click on button
    // 6 can write its file.
    dialogs.saveAnswers.push_back({{work.filePath("r.txt")}, {}});
    moveOver(form->pushButton(6));
    form->pushButton(6)->click();  // busy while writing, default afterwards
    // The pointer is still over button 6, yet the state after the operation is Default and not
    // Hand.
    EXPECT_EQ(form->pointer().state(), Pointer::Default);
    moveOver(form->pushButton(6));
    EXPECT_EQ(form->pointer().state(), Pointer::Hand);
}

}  // namespace
}  // namespace tsl::results_test
