#pragma once

#include "app/lists/ReportList.h"
#include "app/window/PointerState.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace tsl {

// The window's file dialog settings that live on between showings (adding and saving
// share them): the filter choice in force, 0-based.
struct CommonDialogState {
    int filterIndex = 0;
};

// The main window as its handlers and its lists' behaviours see it: its controls, its
// pointer and the file list's operations. The window itself builds the controls and does the
// operations. The accessors are plain (no virtual call), so that they serve while the window's
// children are being destroyed too.
class WindowParts : public QWidget {
public:
    explicit WindowParts(QWidget* parent = nullptr) : QWidget(parent), pointer_(this) {}

    ReportList* listView1() const { return listView1_; }
    ReportList* listView2() const { return listView2_; }
    QPushButton* pushButton(int n) const {  // 1..9
        return n >= 1 && n <= 9 ? buttons_[static_cast<size_t>(n - 1)] : nullptr;
    }
    WindowPointer& pointer() { return pointer_; }
    QString applicationTitle() const { return applicationTitle_; }
    CommonDialogState& commonDialog1() { return commonDialog1_; }
    // True once the window has been closed: the program is ending.
    bool isClosing() const { return closing_; }

    // File list.
    virtual void AddFileToList(const QString& path) = 0;
    virtual int FileCount() = 0;
    virtual QString FileAt(int i) = 0;  // 1-based

    // Lets the window's pending events through, from a long loop on this thread.
    virtual void letUiThrough() = 0;
    // For a long loop of a handler on this thread (copying, saving): lets the events through
    // at a bounded rate, its own pacer from the first call; false once the window is closing.
    virtual std::function<bool()> pacedYield() = 0;

protected:
    ReportList* listView1_ = nullptr;
    ReportList* listView2_ = nullptr;
    std::array<QPushButton*, 9> buttons_{};
    WindowPointer pointer_;
    CommonDialogState commonDialog1_;
    QString applicationTitle_;
    bool closing_ = false;
};

}  // namespace tsl
