#include "app/Hover.h"

#include "app/lists/WindowParts.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace tsl {

namespace {

// Watches mouse moves and passes every event on, so the lists' own handlers still run.
class HoverWatch final : public QObject {
public:
    HoverWatch(WindowParts& form, bool on) : QObject(&form), form_(form), on_(on) {}

    void watch(QWidget* w) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && !passedUp(watched, event)) {
            on_ ? hoverOn(form_.pointer()) : hoverOff(form_.pointer());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A button ignores a move without a pressed button, and Qt then hands the move on to
    // the window; that move is over the button, not over the background.
    bool passedUp(QObject* watched, QEvent* event) const {
        if (watched != &form_) {
            return false;
        }
        const auto* move = static_cast<QMouseEvent*>(event);
        return form_.childAt(move->position().toPoint()) != nullptr;
    }

    WindowParts& form_;
    bool on_;
};

}  // namespace

// Setting the state touches every control, so a move that changes nothing sets nothing.
void hoverOn(WindowPointer& pointer) {
    if (!pointer.isBusy() && pointer.state() != Pointer::Hand) {
        pointer.set(Pointer::Hand);
    }
}

void hoverOff(WindowPointer& pointer) {
    if (!pointer.isBusy() && pointer.state() != Pointer::Default) {
        pointer.set(Pointer::Default);
    }
}

void wireHover(WindowParts& form) {
    auto* on = new HoverWatch(form, true);
    for (int n = 1; n <= 9; ++n) {
        on->watch(form.pushButton(n));
    }
    auto* off = new HoverWatch(form, false);
    off->watch(&form);
    for (QWidget* list :
         {static_cast<QWidget*>(form.listView1()), static_cast<QWidget*>(form.listView2())}) {
        // The list's viewport, header and scroll bars are all "over the list".
        off->watch(list);
        for (QWidget* part : list->findChildren<QWidget*>()) {
            off->watch(part);
        }
    }
}

}  // namespace tsl
