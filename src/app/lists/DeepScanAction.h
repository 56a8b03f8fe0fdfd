#pragma once

class QAction;
class QObject;

// The file list's "also search links, notes, ..." entry, bound to the DeepScan setting, and
// its "international addresses" entry, bound to the International setting.
namespace tsl {

// True when the user asked runs to read links, notes, shapes, headers and footers too.
bool deepScanSetting();
void setDeepScanSetting(bool deep);

// A checkable action showing the setting and remembering each change of it.
QAction* makeDeepScanAction(QObject* parent);

// True when the user asked runs to accept addresses with letters beyond ASCII too.
bool internationalSetting();
void setInternationalSetting(bool international);

// A checkable action showing the setting and remembering each change of it.
QAction* makeInternationalAction(QObject* parent);

}  // namespace tsl
