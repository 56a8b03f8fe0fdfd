#pragma once

#include "filelist/NormalizePath.h"

#include <QString>
#include <QStringList>

// The add-files dialog's answer in its one-string form: one full path, or the folder
// followed by the bare names, each separated by a NUL character.
namespace tsl {

// Room for the answer string; a larger selection is refused as too many files.
inline constexpr qsizetype kDialogResultLimit = 30000;

// The one-string form of the full paths a dialog returned (all in one folder).
QString selectionResultString(const QStringList& paths, PathStyle style = kNativePathStyle);

// The paths to add, in the dialog's order: the one path unchanged, or each name joined
// to the folder by one separator and normalised.
QStringList pathsFromSelectionResult(const QString& result, PathStyle style = kNativePathStyle);

}  // namespace tsl
