/*
 * Builds and reads back the add-files dialog's one-string answer. selectionResultString keeps the
 * first path's folder and appends each path's bare name after a NUL. pathsFromSelectionResult
 * splits on NUL and joins each name back onto that folder. A lone path passes through both
 * unchanged.
 */
#include "filelist/DialogSelection.h"

namespace tsl {

namespace {
QChar separatorOf(PathStyle style) {
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}
}  // namespace

QString selectionResultString(const QStringList& paths, PathStyle style) {
    // An empty list gives an empty string through value(0), and a single path is returned as it
    // is.
    if (paths.size() <= 1) {
        return paths.value(0);
    }
    const QChar sep = separatorOf(style);
    const QString& first = paths.first();
    const qsizetype cut = first.lastIndexOf(sep);
    // A folder at the root keeps its separator, as the dialog reports it.
    QString result = cut <= 0 ? QString(sep) : first.left(cut);
    // A drive root keeps its separator: for "C:\a.txt" the cut is at 2, so the folder is "C:\"
    // rather than "C:".
    if (style == PathStyle::Windows && cut == 2 && first.at(1) == QLatin1Char(':')) {
        result = first.left(3);
    }
    // Only names are kept, so paths from other folders would lose their folders: {"/d/a", "/d/b"}
    // becomes "/d", NUL, "a", NUL, "b".
    for (const QString& path : paths) {
        result += QChar(0);
        result += path.mid(path.lastIndexOf(sep) + 1);
    }
    return result;
}

QStringList pathsFromSelectionResult(const QString& result, PathStyle style) {
    if (result.isEmpty()) {
        return {};
    }
    const QStringList parts = result.split(QChar(0));
    if (parts.size() == 1) {
        return parts;
    }
    const QChar sep = separatorOf(style);
    QStringList paths;
    // Part 0 is the folder. A root folder "/" gives "//a" before normalising.
    for (qsizetype k = 1; k < parts.size(); ++k) {
        paths << NormalizePath(parts.first() + sep + parts.at(k), style);
    }
    return paths;
}

}  // namespace tsl
