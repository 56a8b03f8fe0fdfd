#pragma once

class QAction;
class QObject;

// The file list's "also search links, notes, ..." entry, bound to the DeepScan setting.
namespace tsl {

// True when the user asked runs to read links, notes, shapes, headers and footers too.
bool deepScanSetting();
void setDeepScanSetting(bool deep);

// A checkable action showing the setting and remembering each change of it.
QAction* makeDeepScanAction(QObject* parent);

}  // namespace tsl
