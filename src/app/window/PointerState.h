#pragma once

#include <QCursor>
#include <optional>

class QWidget;

// The one pointer state of the main window. Busy is also the program's flag that a long
// operation runs: removal handlers and hover read it.
namespace tsl {

enum class Pointer { Default, Busy, Hand };

class WindowPointer {
public:
    explicit WindowPointer(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }

    Pointer state() const { return state_; }
    bool isBusy() const { return state_ == Pointer::Busy; }
    void set(Pointer state);

    // The hand image ("HAND-M.CUR"); without one the hand state shows the arrow.
    void setHandCursor(std::optional<QCursor> cursor) { hand_ = std::move(cursor); }
    bool hasHandCursor() const { return hand_.has_value(); }

private:
    QWidget* window_ = nullptr;
    Pointer state_ = Pointer::Default;
    std::optional<QCursor> hand_;
};

}  // namespace tsl
