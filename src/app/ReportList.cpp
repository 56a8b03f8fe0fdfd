/*
 * Turns a QTreeWidget into a flat, one-column list whose items are counted from 1. Each accessor
 * subtracts one before calling topLevelItem, and selectedIndex adds one back, using 0 for no
 * selection. Positions out of range yield a null item, which textAt, setTextAt, selectAt and
 * removeAt pass over. The mouse and key overrides turn double-clicks anywhere and the Delete key
 * into the two signals, and a click on empty space leaves the selection alone.
 */
#include "app/ReportList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tsl {

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // With one selected row at most, the first selected item in selectedIndex is the only one.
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
    // A single empty heading gives the header its one column before setColumn names and sizes it.
    setHeaderLabels({QString()});
}

void ReportList::setColumn(const QString& heading, int width) {
    setHeaderLabels({heading});
    setColumnWidth(0, width);
}

int ReportList::count() const {
    return topLevelItemCount();
}

QString ReportList::textAt(int i) const {
    const QTreeWidgetItem* item = topLevelItem(i - 1);
    // For i of 0 or past the count, topLevelItem returns null and the result is an empty string.
    return item ? item->text(0) : QString();
}

void ReportList::setTextAt(int i, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(i - 1)) {
        item->setText(0, text);
        // The tool tip is updated together with the text, so it keeps showing the full current
        // text.
        item->setToolTip(0, text);
    }
}

void ReportList::append(const QString& text) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setToolTip(0, text);
    addTopLevelItem(item);
}

void ReportList::removeAt(int i) {
    // takeTopLevelItem hands the item back to the caller, so it is deleted here; out of range it
    // returns null, and deleting null does nothing.
    delete takeTopLevelItem(i - 1);
}

int ReportList::selectedIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // If the third row is selected, indexOfTopLevelItem gives 2, and the result is 3.
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

void ReportList::selectAt(int i) {
    if (QTreeWidgetItem* item = topLevelItem(i - 1)) {
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void ReportList::mousePressEvent(QMouseEvent* event) {
    // A click below the last item keeps the selection: a double-click there removes
    // the item that was selected.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a double-click on an item reaches the base handler; the signal is sent in both cases.
    if (indexAt(event->position().toPoint()).isValid()) {
        QTreeWidget::mouseDoubleClickEvent(event);
    }
    event->accept();
    emit doubleClickedAnywhere();
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    // Delete is consumed and turned into the signal, whatever the modifiers; every other key goes
    // to the base class for navigation.
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        emit deletePressed();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace tsl
