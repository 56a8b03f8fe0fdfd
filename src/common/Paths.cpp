#include "common/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace tsl {

namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}
}  // namespace

bool PathExists(const QString& path) noexcept {
    try {
        if (path.isEmpty()) {
            return false;
        }
        struct stat st {};
        const QByteArray native = QFile::encodeName(path);
        return ::stat(native.constData(), &st) == 0;
    } catch (...) {
        return false;
    }
}

QString programFolder() {
    if (!folderOverride().isEmpty()) {
        return folderOverride();
    }
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath()
        .section(QLatin1Char('/'), 0, -2);
}

void setProgramFolder(const QString& folder) {
    folderOverride() = folder;
}

QString besideProgram(const QString& relative) {
    QString folder = programFolder();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder + relative;
}

}  // namespace tsl
