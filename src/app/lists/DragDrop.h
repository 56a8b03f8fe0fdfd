#pragma once

#include <QCursor>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include <optional>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;

namespace tsl {

class WindowParts;

// The local paths a drag offers, in its order; empty when it is not a list of local files.
QStringList droppedLocalPaths(const QMimeData* data);

// Adds each path in order as a drop adds it: a file as it is, a folder as the files of its
// tree (each folder's names in byte order, level by level).
void addDroppedPaths(WindowParts& form, const QStringList& paths);

// Files and folders dropped onto the file list, and the reorder gesture inside it.
class FileListDragDrop : public QObject {
    Q_OBJECT

public:
    explicit FileListDragDrop(WindowParts& form);

    // ListView1_OLEDragDrop: each dropped path in order; a folder adds its tree.
    void dropPaths(const QStringList& paths);

    bool gestureOn() const { return gesture_; }
    // Position of the entry the gesture moves, 0 when none.
    int draggedPosition() const;
    // True while the list shows the drag pointer.
    bool showsDragPointer() const { return dragPointer_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragOver(QDragMoveEvent* event);
    void drop(QDropEvent* event);
    void mousePress(QMouseEvent* event);
    void itemClick(int position);
    void mouseMove(QMouseEvent* event);
    void mouseRelease();
    void showDragPointer();
    void scrollNear(int position, int y);

    WindowParts& form_;
    bool gesture_ = false;
    QPersistentModelIndex dragged_;
    std::optional<QCursor> dragPointer_;  // shown while the gesture runs
};

// Makes ListView1 take drops and the reorder gesture.
void wireDragDrop(WindowParts& form);

}  // namespace tsl
