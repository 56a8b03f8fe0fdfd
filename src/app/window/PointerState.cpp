#include "app/window/PointerState.h"

#include <QWidget>

namespace tsl {

// The state shows over the window and every control on it, lists included: each widget
// gets the same cursor, so no child keeps its own arrow while the window is busy.
void WindowPointer::set(Pointer state) {
    state_ = state;
    if (!window_) {
        return;
    }
    const QList<QWidget*> children = window_->findChildren<QWidget*>();
    if (state == Pointer::Default) {
        window_->unsetCursor();
        for (QWidget* child : children) {
            child->unsetCursor();
        }
        return;
    }
    const QCursor cursor =
        state == Pointer::Busy ? QCursor(Qt::WaitCursor) : hand_.value_or(QCursor(Qt::ArrowCursor));
    window_->setCursor(cursor);
    for (QWidget* child : children) {
        child->setCursor(cursor);
    }
}

}  // namespace tsl
