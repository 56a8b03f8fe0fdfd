/*
 * Finds the program's folder and the files beside it or in the install tree. programFolder uses,
 * in order, a folder given to setProgramFolder, the running application's folder, or the folder of
 * /proc/self/exe. dataFile and libFile look beside the program first, then under the folder that
 * the build set relative to it.
 */
#include "common/Paths.h"

#include "common/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

// The install folders relative to the folder of the installed programs, set by the build.
#if !defined(TESSALOOM_DATA_FROM_BIN) || !defined(TESSALOOM_LIB_FROM_BIN)
#error "The build sets TESSALOOM_DATA_FROM_BIN and TESSALOOM_LIB_FROM_BIN"
#endif

namespace tsl {

namespace {
QString& folderOverride() {
    // An empty value means there is no override, so setProgramFolder with an empty string restores
    // the normal lookup.
    static QString folder;
    return folder;
}

QString besideOrInstalled(const QString& relative, const char* fromProgramFolder) {
    const QString beside = besideProgram(relative);
    if (PathExists(beside)) {
        return beside;
    }
    const QString installed =
        QDir::cleanPath(programFolder() + QLatin1Char('/') + QString::fromUtf8(fromProgramFolder) +
                        QLatin1Char('/') + relative);
    // When neither path exists, the beside path is still returned, so the result is never empty.
    return PathExists(installed) ? installed : beside;
}
}  // namespace

bool PathExists(const QString& path) noexcept {
    try {
        if (path.isEmpty()) {
            return false;
        }
        struct stat st {};
        // The name is turned back into its exact bytes so that a name with undecoded bytes is
        // checked as itself; an exception from this gives false, which keeps the function
        // noexcept.
        const QByteArray native = encodeFileName(path);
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

QString dataFile(const QString& relative) {
    return besideOrInstalled(relative, TESSALOOM_DATA_FROM_BIN);
}

QString libFile(const QString& relative) {
    return besideOrInstalled(relative, TESSALOOM_LIB_FROM_BIN);
}

}  // namespace tsl
