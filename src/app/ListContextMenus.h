#pragma once

#include <QList>

class QMenu;
class QWidget;

// The usual keys and a context menu on both lists, on top of what the window already does
// (double-click and Delete removal): Ctrl+A selects every entry of the focused list, Ctrl+C
// copies the selected results, Ctrl+Q quits.
namespace tsl {

class Form1;

void wireListMenus(Form1& form);

// The results list's menu: Copy, Remove, Show Where Found, Select All.
QMenu* buildResultsMenu(Form1& form, QWidget* parent);
// The file list's menu: Remove, Open Containing Folder, Select All, then the entries of
// appendFileListEntries.
QMenu* buildFileListMenu(Form1& form, QWidget* parent);
// More entries of the file list's menu go here, below the standard ones.
void appendFileListEntries(Form1& form, QMenu& menu);

// Positions (from 1) of the selected entries, in list order.
QList<int> selectedRows(const class ReportList& list);
// Removes the selected results or files; nothing while an operation shows the busy pointer.
void removeSelectedResults(Form1& form);
void removeSelectedFiles(Form1& form);
// Copies the selected results to the clipboard, one per line; nothing selected, nothing copied.
void copySelectedResults(Form1& form);
// Shows where the selected (first) result was found.
void showWhereFound(Form1& form);
// Opens the folder of the selected (first) file in the desktop's file browser.
void openContainingFolder(Form1& form);

}  // namespace tsl
