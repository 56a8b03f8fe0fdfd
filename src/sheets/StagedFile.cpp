#include "sheets/StagedFile.h"

#include "sheets/SuiteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tsl {

StagedFile::StagedFile(const QString& source, const QString& stagingFolder) {
    if (!QDir().mkpath(stagingFolder)) {
        throw SuiteError(QStringLiteral("Cannot create the folder %1").arg(stagingFolder));
    }
    QTemporaryDir folder(stagingFolder + QStringLiteral("/XXXXXX"));
    if (!folder.isValid()) {
        throw SuiteError(QStringLiteral("Cannot create a folder in %1: %2")
                             .arg(stagingFolder, folder.errorString()));
    }
    const QString copy = folder.filePath(QFileInfo(source).fileName());
    QFile file(source);
    if (!file.copy(copy)) {
        throw SuiteError(
            QStringLiteral("The file could not be copied for reading: %1").arg(file.errorString()));
    }
    folder.setAutoRemove(false);
    folder_ = folder.path();
    path_ = copy;
}

StagedFile::~StagedFile() {
    QDir(folder_).removeRecursively();
}

void StagedFile::clear(const QString& stagingFolder) {
    QDir(stagingFolder).removeRecursively();
}

}  // namespace tsl
