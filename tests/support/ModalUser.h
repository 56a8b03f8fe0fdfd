#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace tsl::test {

// Answers the modal windows that come up, in order, like a user at the keyboard. An answer
// returns true once it has dealt with the window, and is tried again on the next tick until
// it has; a window is answered once (a later dialog may be built at the address of an
// earlier one, so it is marked, not remembered).
class ModalUser {
public:
    using Answer = std::function<bool(QWidget*)>;
    ModalUser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || answers_.empty() || modal->property(kAnswered).toBool()) {
                return;
            }
            if (answers_.front()(modal)) {
                modal->setProperty(kAnswered, true);
                answers_.pop_front();
            }
        });
        timer_.start();
    }
    void then(Answer a) { answers_.push_back(std::move(a)); }
    bool allAnswered() const { return answers_.empty(); }

private:
    static constexpr const char* kAnswered = "answeredByTheTestUser";
    QTimer timer_;
    std::deque<Answer> answers_;
};

}  // namespace tsl::test
