#pragma once

#include <QTreeWidget>

namespace tsl {

// A report-style list with one column: each item is one text, addressed from 1.
// The column may be wider than the list (horizontal scrolling) and every item's tool tip
// shows its full text, so long paths stay readable.
class ReportList : public QTreeWidget {
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);

    // Creates the one column; width in pixels.
    void setColumn(const QString& heading, int width);

    int count() const;
    QString textAt(int i) const;  // 1-based
    void setTextAt(int i, const QString& text);
    void append(const QString& text);
    void removeAt(int i);
    // The selected item's position, or 0 when nothing is selected.
    int selectedIndex() const;
    void selectAt(int i);

signals:
    // A double-click anywhere in the list, also on the empty space below the last item.
    void doubleClickedAnywhere();
    // The Delete key, whatever the modifier keys.
    void deletePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tsl
