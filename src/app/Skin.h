#pragma once

#include <QString>

class QWidget;

namespace tsl {

class WindowParts;
class SkinFramework;

// Gives the window its skin when there is a skin file (first load step).
void ApplySkin(WindowParts& form);

// The skin file "x/o.cjs": beside the program, else among the installed files.
QString skinFilePath();

// True for an ordinary, visible file: not a folder or device, not hidden (a dot name, or
// listed in the folder's ".hidden" file as the desktop's file managers do).
bool isVisibleOrdinaryFile(const QString& path);

// The steps of ApplySkin for any window and engine.
void applySkinTo(QWidget& window, SkinFramework& engine, const QString& skinFile);

// The window's skin engine (the child object "SkinFramework1"), made on first use.
SkinFramework& skinFramework(QWidget& window);

}  // namespace tsl
