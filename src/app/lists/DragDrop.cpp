/*
 * Lets the file list take dropped files and folders, and lets the user reorder entries by pressing
 * one and dragging over others. FileListDragDrop filters the list viewport's events. Drag and drop
 * events are checked through droppedLocalPaths, and accepted paths go to addDroppedPaths. Press,
 * move and release drive a gesture that swaps the pressed entry's text with each entry the pointer
 * crosses. dragged_ follows the moved entry as a persistent index and is set through the list's
 * rowPressed signal. Positions are 1-based, with 0 meaning none.
 */
#include "app/lists/DragDrop.h"

#include "app/lists/WindowParts.h"
#include "common/FileNames.h"
#include "common/Paths.h"
#include "filelist/AddFolder.h"
#include "filelist/NormalizePath.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace tsl {

namespace {

// How close to the list's top or bottom edge the pointer must come to scroll, in rows.
constexpr int kScrollZoneRows = 1;

// "drag.ico" (beside the program or installed); without it the list keeps its ordinary pointer.
std::optional<QCursor> loadDragPointer() {
    // A missing or unreadable file gives no drag pointer rather than an error.
    const QString path = dataFile(QStringLiteral("drag.ico"));
    QPixmap picture;
    if (!PathExists(path) || !picture.load(path)) {
        return std::nullopt;
    }
    return QCursor(picture);
}

}  // namespace

// All or nothing: one URL without a local path empties the whole result, so a mixed drag is
// refused instead of partly added.
QStringList droppedLocalPaths(const QMimeData* data) {
    if (!data || !data->hasUrls()) {
        return {};
    }
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // The name's bytes, also when they are not UTF-8.
        const QString path = localPathOfUrl(url);
        if (path.isEmpty()) {
            return {};
        }
        paths.append(path);
    }
    return paths;
}

// Parented to the list, so it is deleted with the list; that is why wireDragDrop can keep no
// pointer to it.
FileListDragDrop::FileListDragDrop(WindowParts& form) : QObject(form.listView1()), form_(form) {
    ReportList* list = form.listView1();
    // Entries never leave the list by dragging; the list only takes files in.
    list->setDragEnabled(false);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setAcceptDrops(true);
    // Drops arrive on the viewport, where the event filter sees them, so both the list and its
    // viewport accept drops.
    list->viewport()->setAcceptDrops(true);
    // Tracking delivers MouseMove without a held button too, which mouseMove uses to reset the
    // window pointer.
    list->viewport()->setMouseTracking(true);
    // Scrolling during the gesture is left to scrollNear, one row at a time.
    list->setAutoScroll(false);
    list->viewport()->installEventFilter(this);
    connect(list, &ReportList::rowPressed, this, [this](int position) { itemClick(position); });
}

// Model row 0 is position 1. An invalid index, with nothing pressed or the entry removed, gives 0.
int FileListDragDrop::draggedPosition() const {
    return dragged_.isValid() ? dragged_.row() + 1 : 0;
}

// Drag events are consumed so they never reach the list's own drop handling. Press and release
// still reach the list, so it keeps selecting.
bool FileListDragDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_.listView1()->viewport()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            dragOver(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragLeave:
            return true;
        case QEvent::Drop:
            drop(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
            mousePress(static_cast<QMouseEvent*>(event));
            return false;  // the list still selects the entry under the pointer
        case QEvent::MouseMove:
            mouseMove(static_cast<QMouseEvent*>(event));
            return gesture_;  // the list's own drag selection would fight the gesture
        case QEvent::MouseButtonRelease:
            mouseRelease();
            return false;
        default:
            return false;
    }
}

void FileListDragDrop::dragOver(QDragMoveEvent* event) {
    // The offered paths are decoded on every move, so acceptance matches exactly what a drop would
    // add.
    if (droppedLocalPaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // Always a copy: the source must never delete what it offered.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileListDragDrop::drop(QDropEvent* event) {
    const QStringList paths = droppedLocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropPaths(paths);
}

// Stops between paths once the window is closing. Inside a folder, the collect callback lets the
// UI run and ends the walk when closing. Only folder files pass through NormalizePath; a dropped
// file is added as given.
void addDroppedPaths(WindowParts& form, const QStringList& paths) {
    for (const QString& path : paths) {
        if (form.isClosing()) {
            return;
        }
        if (!IsDirectory(path)) {
            form.AddFileToList(path);
            continue;
        }
        const QStringList files = CollectFolderFiles(path, QStringLiteral("*.*"), [&form] {
            form.letUiThrough();
            return !form.isClosing();
        });
        for (const QString& file : files) {
            form.AddFileToList(NormalizePath(file));
        }
    }
}

void FileListDragDrop::dropPaths(const QStringList& paths) {
    addDroppedPaths(form_, paths);
}

void FileListDragDrop::mousePress(QMouseEvent* event) {
    // Every press starts a gesture, even off the entries. The pressed entry itself is set later by
    // itemClick, through rowPressed.
    gesture_ = true;
    // A press beside the entries moves nothing.
    if (!form_.listView1()->rowAt(event->position().toPoint())) {
        dragged_ = QPersistentModelIndex();
    }
}

// Prefers the list's first selected entry over the pressed position, then subtracts one for the
// model row: pressing position 3 with nothing selected holds model row 2.
void FileListDragDrop::itemClick(int position) {
    ReportList* list = form_.listView1();
    const int selected = list->selectedIndex();
    const int row = (selected ? selected : position) - 1;
    dragged_ = QPersistentModelIndex(list->model()->index(row, 0));
    // Reloaded on each press, so a replaced drag.ico is used from the next press on.
    dragPointer_ = loadDragPointer();
    showDragPointer();
}

void FileListDragDrop::showDragPointer() {
    if (dragPointer_) {
        form_.listView1()->viewport()->setCursor(*dragPointer_);
    }
}

void FileListDragDrop::mouseMove(QMouseEvent* event) {
    // Outside busy operations, each move resets the window pointer. During a gesture the drag
    // pointer is then shown again.
    if (!form_.pointer().isBusy()) {
        form_.pointer().set(Pointer::Default);
        if (gesture_) {
            showDragPointer();  // the window's default clears the list's pointer too
        }
    }
    if (!gesture_) {
        return;
    }
    ReportList* list = form_.listView1();
    const QPoint pos = event->position().toPoint();
    const int hovered = list->rowAt(pos);
    // Nothing happens over empty space or when no entry is held.
    if (!hovered || !dragged_.isValid()) {
        return;
    }
    const int dragged = dragged_.row() + 1;
    const QString hoveredText = list->textAt(hovered);
    const QString draggedText = list->textAt(dragged);
    // Equal texts mean the pointer is still over the held entry, or over a duplicate, so there is
    // no swap.
    if (hoveredText == draggedText) {
        return;
    }
    // Only the two texts are swapped, so one long move walks the held text along step by step.
    // Holding 2 and crossing 3 puts 2's text at 3 and 3's at 2, selects 3 and follows it there.
    list->setTextAt(dragged, hoveredText);
    list->setTextAt(hovered, draggedText);
    list->selectAt(hovered);
    dragged_ = QPersistentModelIndex(list->model()->index(hovered - 1, 0));
    scrollNear(hovered, pos.y());
}

// Near the list's own top or bottom edge, bring the next entry in that direction into view.
void FileListDragDrop::scrollNear(int position, int y) {
    ReportList* list = form_.listView1();
    // The floor of 1 keeps the zone non-zero for an empty row rect. With rows 20 pixels high, the
    // zone is the top and bottom 20 pixels of the viewport.
    const int rowHeight = std::max(1, list->rowRect(position).height());
    const int zone = rowHeight * kScrollZoneRows;
    if (y < zone && position > 1) {
        list->scrollToRow(position - 1);
    } else if (y >= list->viewport()->height() - zone && position < list->count()) {
        list->scrollToRow(position + 1);
    }
}

// Ends the gesture and drops the pointer whichever button was released, also when no gesture ran.
void FileListDragDrop::mouseRelease() {
    gesture_ = false;
    dragPointer_.reset();
    form_.listView1()->viewport()->unsetCursor();
}

void wireDragDrop(WindowParts& form) {
    // The new object is owned by the list, its QObject parent.
    new FileListDragDrop(form);
}

}  // namespace tsl
