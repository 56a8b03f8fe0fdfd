#pragma once

#include <QList>

class QMenu;
class QWidget;

// The usual keys and a context menu on both lists, on top of what the window already does
// (double-click and Delete removal): Ctrl+A selects every entry of the focused list, Ctrl+C
// copies the selected results, Ctrl+Q quits.
namespace tsl {

class WindowParts;

void wireListMenus(WindowParts& form);

// The results list's menu: Copy, Remove, Show Where Found, Save with where found…, Select All.
QMenu* buildResultsMenu(WindowParts& form, QWidget* parent);
// The file list's menu: Remove, Open Containing Folder, Select All, then the entries of
// appendFileListEntries.
QMenu* buildFileListMenu(WindowParts& form, QWidget* parent);
// More entries of the file list's menu go here, below the standard ones.
void appendFileListEntries(WindowParts& form, QMenu& menu);

// Positions (from 1) of the selected entries, in list order.
QList<int> selectedRows(const class ReportList& list);
// Removes the selected results or files; nothing while an operation shows the busy pointer.
void removeSelectedResults(WindowParts& form);
void removeSelectedFiles(WindowParts& form);
// Copies the selected results to the clipboard, one per line; nothing selected, nothing copied.
void copySelectedResults(WindowParts& form);
// Shows where the selected (first) result was found.
void showWhereFound(WindowParts& form);
// Opens the folder of the selected (first) file in the desktop's file browser.
void openContainingFolder(WindowParts& form);

}  // namespace tsl
