// The window's fixed layout. Positions and sizes are designed in twips; 15 twips make one
// pixel at 96 dots per inch.
#include "app/Form1.h"
#include "app/window/Twips.h"

#include <QFont>
#include <QPalette>
#include <QPushButton>

namespace tsl {

namespace {

// Converts a designed twip value to whole pixels, so that each position and size below can be
// written as in the design: 120 twips give 8 pixels and 7800 give 520.
constexpr int px(int twips) {
    return twipsToPixels(twips);
}

struct ButtonPlace {
    int number;
    int left, top, width, height;
    const char* text;
};

// The number of each entry gives both the object name "PushButtonN" and the slot N-1 in buttons_.
// The numbers 1 to 9 each appear once, so every slot is filled. The left column starts at 120
// twips and the right at 4080. Button 2 is 7800 twips wide, so it spans both columns.
constexpr ButtonPlace kButtons[] = {
    {1, 120, 2745, 3840, 405, "Add LibreOffice Calc Files"},
    {5, 4080, 2745, 3840, 405, "Add All LO Calc Files In Folder"},
    {7, 120, 3240, 3840, 405, "Clear List"},
    {8, 4080, 3240, 3840, 405, "Load Sample/Example Files"},
    {2, 120, 3735, 7800, 405, "Start Extracting"},
    {6, 120, 6870, 3840, 405, "Save Results As Text File"},
    {3, 4080, 6870, 3840, 405, "Save As Comma Delimited"},
    {4, 120, 7365, 3840, 405, "Copy Results To Clipboard"},
    {9, 4080, 7365, 3840, 405, "Clear Results"},
};

// Keyboard order; the first one has the focus when the window opens.
constexpr const char* kTabOrder[] = {"ListView1",   "ListView2",   "PushButton1", "PushButton5",
                                     "PushButton7", "PushButton2", "PushButton6", "PushButton3",
                                     "PushButton9", "PushButton4", "PushButton8"};

QFont boldArial(qreal points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

}  // namespace

void Form1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    // CustomizeWindowHint limits the frame to the listed hints, so there is no maximize button;
    // with the fixed size below, the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // 8040 by 7875 twips make a 536 by 525 pixel window.
    setFixedSize(px(8040), px(7875));
    setFont(boldArial(9));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    listView1_ = new ReportList(this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    // The file list ends at 2655 twips (120 + 2535), just above the first button row at 2745; the
    // results list at 4245 sits likewise above the row at 6870.
    listView1_->setGeometry(px(120), px(120), px(7800), px(2535));
    listView1_->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and "
        "out of window to reveal full names."));

    listView2_ = new ReportList(this);
    listView2_->setObjectName(QStringLiteral("ListView2"));
    listView2_->setGeometry(px(120), px(4245), px(7800), px(2535));
    listView2_->setToolTip(QStringLiteral(
        "Double-click item to remove it. Move | line to right and out of window to reveal full "
        "names."));

    for (const ButtonPlace& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(QStringLiteral("PushButton%1").arg(b.number));
        button->setGeometry(px(b.left), px(b.top), px(b.width), px(b.height));
        button->setFont(boldArial(11.25));
        button->setAutoDefault(false);
        // Button 1 goes to slot 0 and button 9 to slot 8.
        buttons_[static_cast<size_t>(b.number - 1)] = button;
    }

    // Each call links the previous widget to the next one, so focus follows kTabOrder. The lookup
    // is by object name, so these names must match the ones set above.
    QWidget* previous = nullptr;
    for (const char* name : kTabOrder) {
        auto* w = findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (previous) {
            setTabOrder(previous, w);
        }
        previous = w;
    }
    // ListView1 comes first in kTabOrder, so it starts with the focus.
    listView1_->setFocus(Qt::OtherFocusReason);
}

}  // namespace tsl
