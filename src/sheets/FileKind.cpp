#include "sheets/FileKind.h"

#include "common/FileNames.h"
#include "sheets/SuiteError.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl {

namespace {

QString kindName(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a named pipe");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("a character device");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("a block device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("not a file");
}

FileCheck fromError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return {FileKind::Missing, QStringLiteral("The file does not exist.")};
        case EACCES:
        case EPERM:
            return {FileKind::Unreadable,
                    QStringLiteral("The file cannot be read (permission denied).")};
        default:
            return {FileKind::Unreadable, QStringLiteral("The file cannot be read (%1).")
                                              .arg(QString::fromLocal8Bit(std::strerror(error)))};
    }
}

}  // namespace

FileCheck checkFile(const QString& path) {
    const QByteArray name = encodeFileName(path);
    if (name.isEmpty()) {
        return fromError(ENOENT);
    }
    struct stat st {};
    // Follows links: a link to a device is a device.
    if (::stat(name.constData(), &st) != 0) {
        return fromError(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return {FileKind::Folder, QStringLiteral("The path is a folder, not a file.")};
    }
    if (!S_ISREG(st.st_mode)) {
        return {FileKind::NotRegular,
                QStringLiteral("The path is not a regular file (%1).").arg(kindName(st.st_mode))};
    }
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0) {
        return fromError(errno);
    }
    return {};
}

void refuseUnreadableFile(const QString& path, bool missingIsFine) {
    const FileCheck check = checkFile(path);
    if (check.kind == FileKind::Readable || (missingIsFine && check.kind == FileKind::Missing)) {
        return;
    }
    throw SuiteError(check.problem);
}

}  // namespace tsl
