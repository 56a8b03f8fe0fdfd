#include "app/lists/ReportList.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tsl {

namespace {

// Laying out the rows after a batch may take at most this share of the time between two
// batches (one in ten): a run's cost then stays linear in its number of entries.
constexpr qint64 kLayoutShare = 10;
// A list that is waiting for its next batch still shows new entries this often.
constexpr qint64 kMaxBatchSpacingMs = 1000;

}  // namespace

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new ReportListModel(this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    batchTimer_.setSingleShot(true);
    connect(&batchTimer_, &QTimer::timeout, this, [this] { model_->publish(); });
    connect(this, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { emit rowPressed(index.row() + 1); });
}

void ReportList::setColumn(const QString& heading, int width) {
    model_->setHeading(heading);
    setColumnWidth(0, width);
}

QString ReportList::textAt(int i) const {
    return model_->textAt(i - 1);
}

void ReportList::setTextAt(int i, const QString& text) {
    model_->setTextAt(i - 1, text);
}

void ReportList::append(const QString& text) {
    model_->append(text);
    scheduleBatch();
}

void ReportList::append(const QString& text, const FoundAt& where) {
    model_->append(text, where);
    scheduleBatch();
}

void ReportList::scheduleBatch() {
    if (batchTimer_.isActive()) {
        return;
    }
    const qint64 spacingMs = std::clamp<qint64>(lastLayoutNs_ * kLayoutShare / 1000000,
                                                kMinBatchSpacingMs, kMaxBatchSpacingMs);
    batchTimer_.start(static_cast<int>(spacingMs));
}

void ReportList::showAppended() {
    batchTimer_.stop();
    model_->publish();
}

void ReportList::doItemsLayout() {
    QElapsedTimer clock;
    clock.start();
    QTreeView::doItemsLayout();
    lastLayoutNs_ = clock.nsecsElapsed();
}

void ReportList::removeAt(int i) {
    model_->removeAt(i - 1);
}

void ReportList::clear() {
    batchTimer_.stop();
    model_->clear();
}

int ReportList::selectedIndex() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? 0 : selected.first().row() + 1;
}

void ReportList::selectAt(int i) {
    if (i < 1 || i > count()) {
        return;
    }
    showAppended();
    const QModelIndex index = model_->index(i - 1, 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString ReportList::toolTipAt(int i) const {
    return model_->toolTipAt(i - 1);
}

FoundAt ReportList::whereAt(int i) const {
    return model_->whereAt(i - 1);
}

int ReportList::rowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() + 1 : 0;
}

QRect ReportList::rowRect(int i) {
    showAppended();
    return visualRect(model_->index(i - 1, 0));
}

void ReportList::scrollToRow(int i) {
    showAppended();
    scrollTo(model_->index(i - 1, 0));
}

// Qt's own styles mark a focused list only once the keyboard moved the focus, if at all;
// a frame in the highlight colour shows it however the list got the focus.
bool ReportList::event(QEvent* event) {
    const bool handled = QTreeView::event(event);
    if (event->type() == QEvent::Paint && hasFocus()) {
        paintFocusFrame();
    }
    return handled;
}

void ReportList::paintFocusFrame() {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
    const int width = std::max(1, frameWidth());
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void ReportList::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    update();
}

void ReportList::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    update();
}

void ReportList::mousePressEvent(QMouseEvent* event) {
    // A click below the last item keeps the selection: a double-click there removes
    // the item that was selected.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (indexAt(event->position().toPoint()).isValid()) {
        QTreeView::mouseDoubleClickEvent(event);
    }
    event->accept();
    emit doubleClickedAnywhere();
}

// Keyboard navigation reaches every entry and keeps the current one in view, also in a
// list whose automatic scrolling is off (the file list, for its reorder gesture).
void ReportList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        emit deletePressed();
        return;
    }
    showAppended();
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before) {
        scrollTo(after);
    }
}

}  // namespace tsl
