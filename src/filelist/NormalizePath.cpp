/*
 * Collapses doubled separators in a path, handling a leading run of separators separately so that
 * a Windows network prefix keeps its two separators.
 */
#include "filelist/NormalizePath.h"

namespace tsl {

namespace {

QString halvePairs(QStringView text, QChar sep) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // Only a separator that directly follows a kept one is skipped, so three in a row become
        // two: "a///b" gives "a//b".
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep) {
            ++i;
        }
    }
    return out;
}

}  // namespace

QString NormalizePath(const QString& path, PathStyle style) {
    const QChar sep = style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
    if (!path.startsWith(sep)) {
        return halvePairs(path, sep);
    }
    qsizetype firstOther = 0;
    while (firstOther < path.size() && path[firstOther] == sep) {
        ++firstOther;
    }
    const QString lead = style == PathStyle::Windows ? QString(2, sep) : QString(sep);
    return lead + halvePairs(QStringView(path).mid(firstOther), sep);
}

}  // namespace tsl
