#include "sheets/process/StagedFile.h"

#include "common/FileNames.h"
#include "common/UniqueFd.h"
#include "sheets/FileKind.h"
#include "sheets/SuiteError.h"
#include "sheets/process/OwnFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tsl {

namespace {

// More than a suite ever has open at once.
constexpr int kSlots = 64;
// Copied in pieces of this size, so that the deadline is looked at now and then.
constexpr off_t kPiece = off_t{64} << 20;
// The copy's name, before the file's extension. The suite names the one sheet of a text file
// after it: "*" is not allowed in a sheet's name, so no sheet of a workbook is named so. (Not
// "[" or "#", with which the suite's dBASE import fails.)
const QString kCopyName = QStringLiteral("copy*");
// Longer extensions than this are none that type detection knows.
constexpr int kMaxExtensionBytes = 32;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The user's file could not be read.
[[noreturn]] void failReading(const QString& why) {
    throw SuiteError(QStringLiteral("The file could not be copied for reading: %1").arg(why));
}

// Our working folder failed us: no fault of the user's file.
[[noreturn]] void failWorking(const QString& folder, int error) {
    throw SuiteError(QStringLiteral("The working copy could not be made in %1 (%2).")
                         .arg(printableFileName(folder), errorText(error)));
}

// Megabytes, rounded up (what a file needs) or down (what is free).
QString megabytesUp(int64_t bytes) {
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}
QString megabytesDown(int64_t bytes) {
    return QString::number(bytes >> 20);
}

enum class Copied { Done, ReadFailed, WriteFailed };

bool writeFailure(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// Copies length bytes at offset from in to out; errno is set on a failure.
Copied copyRange(int in, int out, off_t offset, off_t length) {
    off_t inAt = offset;
    off_t outAt = offset;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, static_cast<size_t>(length), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n == 0) {
            return Copied::Done;  // the file got shorter meanwhile
        }
        if (errno == EINTR) {
            continue;
        }
        if (writeFailure(errno)) {
            return Copied::WriteFailed;
        }
        // Not between these files, or a failure of either side: by hand, which tells which.
        break;
    }
    char buffer[1 << 16];
    while (length > 0) {
        const ssize_t n = ::pread(in, buffer, std::min<size_t>(sizeof buffer, length), inAt);
        if (n == 0) {
            return Copied::Done;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Copied::ReadFailed;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(out, buffer + done, static_cast<size_t>(n - done), outAt);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                if (w == 0) {
                    errno = ENOSPC;
                }
                return Copied::WriteFailed;
            }
            done += w;
            outAt += w;
        }
        inAt += n;
        length -= n;
    }
    return Copied::Done;
}

bool overdue(const StagingBounds& bounds) {
    return std::chrono::steady_clock::now() >= bounds.deadline ||
           (bounds.givenUp && bounds.givenUp());
}

// Copies the data of in to out, leaving holes as holes (a sparse file is never expanded).
// Throws when the deadline passes.
Copied copyData(int in, int out, off_t size, const StagingBounds& bounds) {
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break;  // only a hole is left
            }
            data = at;  // no hole support: everything is data
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            hole = size;
        }
        for (off_t piece = data; piece < hole; piece += kPiece) {
            if (overdue(bounds)) {
                failReading(
                    QStringLiteral("copying it took longer than the time allowed for a file"));
            }
            const Copied copied = copyRange(in, out, piece, std::min(kPiece, hole - piece));
            if (copied != Copied::Done) {
                return copied;
            }
        }
        at = hole;
    }
    // The trailing hole, if any.
    return ::ftruncate(out, size) == 0 ? Copied::Done : Copied::WriteFailed;
}

void checkMemoryBound(const struct stat& st, const StagingBounds& bounds) {
    if (bounds.maxBytes > 0 && st.st_size > bounds.maxBytes) {
        failReading(QStringLiteral("it is %1 MB, more than LibreOffice may use (%2 MB, "
                                   "SuiteMemoryLimitMB)")
                        .arg(megabytesUp(st.st_size), megabytesUp(bounds.maxBytes)));
    }
}

void checkRoom(const struct stat& st, int stage, const QString& stagingFolder) {
    // Only its data is written: holes stay holes.
    const int64_t written = std::min<int64_t>(st.st_size, int64_t{st.st_blocks} * 512);
    struct statvfs fs {};
    if (::fstatvfs(stage, &fs) != 0) {
        return;
    }
    const int64_t free = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    const int64_t needed = StagedFile::spaceNeeded(written);
    if (needed > free) {
        throw SuiteError(QStringLiteral("There is not enough free space for a working copy in %1: "
                                        "it needs %2 MB (the file's %3 MB and a margin), %4 MB "
                                        "are free.")
                             .arg(printableFileName(stagingFolder), megabytesUp(needed),
                                  megabytesUp(written), megabytesDown(free)));
    }
}

// The folder the copies go to, made if need be (for the owner only), opened without following
// a link.
int openStagingFolder(const QString& stagingFolder) {
    // Made, or found, 0700 and ours through checked folders: no link on the way is followed.
    try {
        makeOwnFolder(stagingFolder);
    } catch (const SuiteError& e) {
        throw SuiteError(QStringLiteral("The working copy could not be made in %1: %2")
                             .arg(printableFileName(stagingFolder), QString::fromUtf8(e.what())));
    }
    const int fd = ::open(encodeFileName(stagingFolder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        failWorking(stagingFolder, errno);
    }
    return fd;
}

// The name's last part.
QString lastPart(const QString& name) {
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// The copy's name: ours and the file's extension, where it has one type detection may know.
QString copyName(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    const bool usable =
        !extension.isEmpty() && !hasUndecodedBytes(extension) &&
        extension.toUtf8().size() <= kMaxExtensionBytes &&
        std::none_of(extension.begin(), extension.end(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/');
        });
    return usable ? kCopyName + QLatin1Char('.') + extension : kCopyName;
}

// What the suite names a text file's sheet after: the name without its extension (a leading
// dot starts no extension), in UTF-8 (a byte that is not becomes U+FFFD).
QString sheetNameOf(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return QString::fromUtf8(encodeFileName(dot > 0 ? fileName.left(dot) : fileName));
}

}  // namespace

StagedFile::StagedFile(const QString& source, const QString& stagingFolder,
                       const StagingBounds& bounds) {
    const OpenedFile opened = openUserFile(source, OpenBound{bounds.deadline, bounds.givenUp});
    if (opened.check.kind != FileKind::Readable) {
        throw SuiteError(opened.check.problem);
    }
    copyFrom(opened.fd.get(), source, stagingFolder, bounds);
}

StagedFile::StagedFile(int fd, const QString& name, const QString& stagingFolder,
                       const StagingBounds& bounds) {
    // Looking for the data moves the offset, which is the caller's.
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    try {
        copyFrom(fd, name, stagingFolder, bounds);
    } catch (...) {
        ::lseek(fd, offset, SEEK_SET);
        throw;
    }
    ::lseek(fd, offset, SEEK_SET);
}

void StagedFile::copyFrom(int in, const QString& name, const QString& stagingFolder,
                          const StagingBounds& bounds) {
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        failReading(errorText(errno));
    }
    const FileCheck kind = kindOfFile(st);
    if (kind.kind != FileKind::Readable) {
        throw SuiteError(kind.problem);
    }
    checkMemoryBound(st, bounds);
    const UniqueFd stage(openStagingFolder(stagingFolder));
    checkRoom(st, stage.get(), stagingFolder);

    const QString fileName = lastPart(name);
    const QString copy = copyName(fileName);
    const QByteArray copyBytes = encodeFileName(copy);
    for (int slot = 0; slot < kSlots && path_.isEmpty(); ++slot) {
        const QByteArray number = QByteArray::number(slot);
        if (::mkdirat(stage.get(), number.constData(), 0700) != 0 && errno != EEXIST) {
            failWorking(stagingFolder, errno);
        }
        const UniqueFd folder(::openat(stage.get(), number.constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) {
            failWorking(stagingFolder, errno);
        }
        // Taken when the name is free there: a slot in use holds a file of that name.
        UniqueFd out(::openat(folder.get(), copyBytes.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            failWorking(stagingFolder, errno);
        }
        Copied copied = Copied::Done;
        try {
            copied = copyData(in, out.get(), st.st_size, bounds);
        } catch (...) {
            ::unlinkat(folder.get(), copyBytes.constData(), 0);
            throw;
        }
        int error = errno;
        if (copied == Copied::Done && !out.close()) {
            copied = Copied::WriteFailed;  // where some file systems report a full disk
            error = errno;
        }
        if (copied != Copied::Done) {
            ::unlinkat(folder.get(), copyBytes.constData(), 0);
            if (copied == Copied::ReadFailed) {
                failReading(errorText(error));
            }
            failWorking(stagingFolder, error);
        }
        path_ = QStringLiteral("%1/%2/%3").arg(stagingFolder, QString::number(slot), copy);
    }
    if (path_.isEmpty()) {
        throw SuiteError(QStringLiteral("Too many working copies are in use at once."));
    }
    sheetName_ = sheetNameOf(fileName);
}

StagedFile::~StagedFile() {
    if (!path_.isEmpty()) {
        ::unlink(encodeFileName(path_).constData());
    }
}

QString StagedFile::sheetName(int32_t index, const QString& nameFromSuite) const {
    return index == 0 && nameFromSuite == kCopyName ? sheetName_ : nameFromSuite;
}

void StagedFile::clear(const QString& stagingFolder) {
    removeOwnFolder(stagingFolder);
}

}  // namespace tsl
