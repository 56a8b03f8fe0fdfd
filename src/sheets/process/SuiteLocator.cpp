/*
 * Finds the suite's soffice.bin. locateSuiteBinary tries a name the user gave (namedSuite), then
 * the executables found on PATH, then fixed install folders. Each candidate goes through
 * suiteBinaryFor, which accepts a folder holding soffice.bin, soffice.bin itself, or a file whose
 * resolved location has soffice.bin beside it.
 */
#include "sheets/process/SuiteLocator.h"

#include "common/Settings.h"
#include "common/SettingsTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tsl {

namespace {

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString suiteBinaryFor(const QString& named) {
    if (named.isEmpty()) {
        return QString();
    }
    const QFileInfo info(named);
    // For a folder, only a soffice.bin directly inside it counts, e.g. /opt/libreoffice/program
    // yields /opt/libreoffice/program/soffice.bin.
    if (info.isDir()) {
        const QString inside = QDir(named).filePath(QStringLiteral("soffice.bin"));
        return isExecutableFile(inside) ? QFileInfo(inside).absoluteFilePath() : QString();
    }
    if (!isExecutableFile(named)) {
        return QString();
    }
    if (info.fileName() == QLatin1String("soffice.bin")) {
        return info.absoluteFilePath();
    }
    // A wrapper script or a link to one: the binary sits beside the resolved file.
    const QString resolved = info.canonicalFilePath();
    const QString beside = QFileInfo(resolved).dir().filePath(QStringLiteral("soffice.bin"));
    if (isExecutableFile(beside)) {
        return beside;
    }
    return QString();
}

QString namedSuite(QString* namedIn) {
    // The variable wins over the setting, and namedIn then names the variable.
    const QString fromEnv = qEnvironmentVariable("TESSALOOM_SOFFICE");
    if (!fromEnv.isEmpty()) {
        if (namedIn) {
            *namedIn = QStringLiteral("TESSALOOM_SOFFICE");
        }
        return fromEnv;
    }
    if (namedIn) {
        *namedIn = QString::fromLatin1(settings::kOfficePath);
    }
    return settings::read(QString::fromLatin1(settings::kOfficePath));
}

QString locateSuiteBinary() {
    const QString named = namedSuite();
    // A user's choice is final: when it leads to no binary, the result is empty and no search
    // follows.
    if (!named.isEmpty()) {
        return suiteBinaryFor(named);
    }
    for (const char* name : {"soffice.bin", "soffice", "libreoffice"}) {
        // findExecutable gives an empty string when nothing is found, which suiteBinaryFor turns
        // into an empty result.
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        const QString binary = suiteBinaryFor(found);
        if (!binary.isEmpty()) {
            return binary;
        }
    }
    for (const char* folder : {"/usr/lib/libreoffice/program", "/opt/libreoffice/program",
                               "/usr/local/lib/libreoffice/program"}) {
        const QString binary = suiteBinaryFor(QString::fromLatin1(folder));
        if (!binary.isEmpty()) {
            return binary;
        }
    }
    return QString();
}

}  // namespace tsl
