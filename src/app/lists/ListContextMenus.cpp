/*
 * Adds selection, copying, removal and quitting to the window's two report lists, by keys and by
 * right-click menus. wireListMenus switches both lists to extended selection and binds list-scoped
 * Ctrl+A and results-only Ctrl+C. On each right-click it builds a fresh menu, after selectUnder
 * has settled the selection the menu acts on. Menu entries and keys call the same free functions,
 * and these read the selection through selectedRows as 1-based positions in list order. Removal
 * does nothing while the window pointer is busy.
 */
#include "app/lists/ListContextMenus.h"

#include "app/lists/DeepScanAction.h"
#include "app/lists/ReportList.h"
#include "app/lists/SaveWithWhereFound.h"
#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "app/window/SystemClipboard.h"
#include "results/Clipboard.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

namespace tsl {

namespace {

// The action is parented to the list and added to it, so it lives with that list and fires only
// for it.
QAction* listAction(ReportList& list, const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, &list);
    action->setShortcut(keys);
    // Only while the list has the focus: each list has its own Ctrl+A.
    action->setShortcutContext(Qt::WidgetShortcut);
    list.addAction(action);
    return action;
}

// Removes the given positions from the end, so that the others keep theirs.
void removeRows(ReportList& list, QList<int> rows) {
    // Descending order matters: from [2, 5], removing 2 first would shift the old 5 to 4, so 5
    // goes first.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int i : rows) {
        list.removeAt(i);
    }
}

void showMenu(QMenu* menu, ReportList& list, const QPoint& at) {
    // Each right-click builds a new menu; deleting it on close keeps old menus from piling up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list.viewport()->mapToGlobal(at));
}

// A right-click on an entry that is not selected selects it alone, as file browsers do.
void selectUnder(ReportList& list, const QPoint& at) {
    const int row = list.rowAt(at);
    // A right-click on an already selected entry keeps the whole selection, so the menu can act on
    // several entries. A right-click on empty space (row 0) leaves the selection as it is.
    if (row > 0 && !selectedRows(list).contains(row)) {
        list.selectAt(row);
    }
}

}  // namespace

// The selection model lists rows in selection order. Sorting gives list order, such as [1, 4, 7],
// whichever entry was clicked first.
QList<int> selectedRows(const ReportList& list) {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) {
        rows.append(index.row() + 1);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void removeSelectedResults(WindowParts& form) {
    if (!form.pointer().isBusy()) {
        removeRows(*form.listView2(), selectedRows(*form.listView2()));
    }
}

void removeSelectedFiles(WindowParts& form) {
    if (!form.pointer().isBusy()) {
        removeRows(*form.listView1(), selectedRows(*form.listView1()));
    }
}

void copySelectedResults(WindowParts& form) {
    QString text;
    for (const int i : selectedRows(*form.listView2())) {
        // Every result ends in CR LF, the last one too, so two entries give "a@x\r\nb@y\r\n".
        text += form.listView2()->textAt(i) + QStringLiteral("\r\n");
    }
    // With nothing selected, the clipboard is left untouched rather than cleared.
    if (!text.isEmpty()) {
        ClearClipboard(systemClipboard());
        SetClipboardText(systemClipboard(), text);
    }
}

void showWhereFound(WindowParts& form) {
    const QList<int> rows = selectedRows(*form.listView2());
    if (!rows.isEmpty()) {
        // The message text is the tool tip of the first selected result.
        dialogs().message(&form, form.applicationTitle(),
                          form.listView2()->toolTipAt(rows.front()));
    }
}

void openContainingFolder(WindowParts& form) {
    const QList<int> rows = selectedRows(*form.listView1());
    if (!rows.isEmpty()) {
        // The entry's text is taken as a path, so /data/q1/book.ods opens /data/q1.
        dialogs().openFolder(QFileInfo(form.listView1()->textAt(rows.front())).absolutePath());
    }
}

QMenu* buildResultsMenu(WindowParts& form, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Enabled states are fixed when the menu is built; since a menu is built per right-click, they
    // match the selection at that moment.
    const bool any = !selectedRows(*form.listView2()).isEmpty();
    const bool one = selectedRows(*form.listView2()).size() == 1;
    menu->addAction(QStringLiteral("Copy"), QKeySequence::Copy, &form,
                    [&form] { copySelectedResults(form); })
        ->setEnabled(any);
    menu->addAction(QStringLiteral("Remove"), QKeySequence::Delete, &form,
                    [&form] { removeSelectedResults(form); })
        ->setEnabled(any);
    menu->addAction(QStringLiteral("Show Where Found"), &form, [&form] { showWhereFound(form); })
        ->setEnabled(one);
    menu->addAction(QStringLiteral("Save with where found\u2026"), &form,
                    [&form] { saveWithWhereFound(form); })
        ->setEnabled(form.listView2()->count() > 0);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select All"), QKeySequence::SelectAll, form.listView2(),
                    &ReportList::selectAll);
    return menu;
}

QMenu* buildFileListMenu(WindowParts& form, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool any = !selectedRows(*form.listView1()).isEmpty();
    menu->addAction(QStringLiteral("Remove"), &form, [&form] { removeSelectedFiles(form); })
        ->setEnabled(any);
    menu->addAction(QStringLiteral("Open Containing Folder"), &form,
                    [&form] { openContainingFolder(form); })
        ->setEnabled(selectedRows(*form.listView1()).size() == 1);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select All"), QKeySequence::SelectAll, form.listView1(),
                    &ReportList::selectAll);
    appendFileListEntries(form, *menu);
    return menu;
}

// The two flag actions are parented to the menu, so they are deleted with it when it closes.
void appendFileListEntries(WindowParts&, QMenu& menu) {
    menu.addSeparator();
    menu.addAction(makeDeepScanAction(&menu));
    menu.addAction(makeInternationalAction(&menu));
}

void wireListMenus(WindowParts& form) {
    for (ReportList* list : {form.listView1(), form.listView2()}) {
        // Several entries can be selected, so that Ctrl+A and the menus act on them; a click
        // still selects one, which double-click and Delete remove.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        QObject::connect(listAction(*list, QStringLiteral("Select All"), QKeySequence::SelectAll),
                         &QAction::triggered, list, &ReportList::selectAll);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // Only the results list gets a Ctrl+C action.
    QObject::connect(listAction(*form.listView2(), QStringLiteral("Copy"), QKeySequence::Copy),
                     &QAction::triggered, &form, [&form] { copySelectedResults(form); });
    // The form is the context object, so these lambdas, which hold the form by reference, are
    // disconnected when it is destroyed.
    QObject::connect(form.listView2(), &ReportList::customContextMenuRequested, &form,
                     [&form](const QPoint& at) {
                         selectUnder(*form.listView2(), at);
                         showMenu(buildResultsMenu(form, &form), *form.listView2(), at);
                     });
    QObject::connect(form.listView1(), &ReportList::customContextMenuRequested, &form,
                     [&form](const QPoint& at) {
                         selectUnder(*form.listView1(), at);
                         showMenu(buildFileListMenu(form, &form), *form.listView1(), at);
                     });
    auto* quit = new QAction(QStringLiteral("Quit"), &form);
    // Spelt out: not every platform theme binds the standard Quit key.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Window-wide, unlike the list-scoped keys, so Ctrl+Q works wherever the focus is in the
    // window.
    quit->setShortcutContext(Qt::WindowShortcut);
    form.addAction(quit);
    QObject::connect(quit, &QAction::triggered, &form, &QWidget::close);
}

}  // namespace tsl
