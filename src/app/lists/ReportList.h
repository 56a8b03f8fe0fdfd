#pragma once

#include "app/lists/ReportListModel.h"

#include <QTimer>
#include <QTreeView>

namespace tsl {

// A report-style list with one column: each entry is one text, addressed from 1.
// The column may be wider than the list (horizontal scrolling) and every entry's tool tip
// shows its full text, so long paths stay readable.
//
// Appending costs the same however long the list is: new entries reach the view in batches,
// at most a few dozen times a second and never so often that laying out the rows takes
// more than a small share of the time. Everything that reads or edits the list sees every
// entry at once.
class ReportList : public QTreeView {
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);

    // Creates the one column; width in pixels.
    void setColumn(const QString& heading, int width);
    QString heading() const { return model_->heading(); }

    int count() const { return model_->count(); }
    QString textAt(int i) const;  // 1-based
    void setTextAt(int i, const QString& text);
    void append(const QString& text);
    // The same, remembering where the text was found (shown in its tool tip).
    void append(const QString& text, const FoundAt& where);
    void removeAt(int i);
    void clear();
    // The selected entry's position, or 0 when nothing is selected.
    int selectedIndex() const;
    void selectAt(int i);
    QString toolTipAt(int i) const;
    FoundAt whereAt(int i) const;  // 1-based

    // The entry under a point of the viewport, 0 when there is none.
    int rowAt(const QPoint& point) const;
    // The entry's rectangle in the viewport.
    QRect rowRect(int i);
    void scrollToRow(int i);
    // Shows the entries appended so far now rather than at the next batch.
    void showAppended();

    // The shortest time between two batches, in milliseconds.
    static constexpr int kMinBatchSpacingMs = 20;

signals:
    // A double-click anywhere in the list, also on the empty space below the last item.
    void doubleClickedAnywhere();
    // The Delete key, whatever the modifier keys.
    void deletePressed();
    // A mouse press on entry i.
    void rowPressed(int i);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    void doItemsLayout() override;

private:
    void scheduleBatch();
    void paintFocusFrame();

    ReportListModel* model_;
    QTimer batchTimer_;
    qint64 lastLayoutNs_ = 0;
};

}  // namespace tsl
