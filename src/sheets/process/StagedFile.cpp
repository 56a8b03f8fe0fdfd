#include "sheets/process/StagedFile.h"

#include "common/FileNames.h"
#include "sheets/SuiteError.h"

#include <QDir>
#include <QFileInfo>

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

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& why) {
    throw SuiteError(QStringLiteral("The file could not be copied for reading: %1").arg(why));
}

QString megabytes(int64_t bytes) {
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// Copies length bytes at offset from in to out; false with errno set on failure.
bool copyRange(int in, int out, off_t offset, off_t length) {
    off_t inAt = offset;
    off_t outAt = offset;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, static_cast<size_t>(length), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n == 0) {
            return true;  // the file got shorter meanwhile
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return false;
        }
        break;  // not between these files: copy by hand
    }
    char buffer[1 << 16];
    while (length > 0) {
        const ssize_t n = ::pread(in, buffer, std::min<size_t>(sizeof buffer, length), inAt);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(out, buffer + done, static_cast<size_t>(n - done), outAt);
            if (w < 0 && errno != EINTR) {
                return false;
            }
            done += w > 0 ? w : 0;
            outAt += w > 0 ? w : 0;
        }
        inAt += n;
        length -= n;
    }
    return true;
}

// Copies the data of in to out, leaving holes as holes (a sparse file is never expanded).
// False with errno set on failure; throws when the deadline passes.
bool copyData(int in, int out, off_t size, const StagingBounds& bounds) {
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
            if (std::chrono::steady_clock::now() >= bounds.deadline) {
                fail(QStringLiteral("copying it took longer than the time allowed for a file"));
            }
            if (!copyRange(in, out, piece, std::min(kPiece, hole - piece))) {
                return false;
            }
        }
        at = hole;
    }
    // The trailing hole, if any.
    return ::ftruncate(out, size) == 0;
}

void checkRoom(const struct stat& st, const QString& stagingFolder, const StagingBounds& bounds) {
    const int64_t size = st.st_size;
    if (bounds.maxBytes > 0 && size > bounds.maxBytes) {
        fail(QStringLiteral("it is %1 MB, more than LibreOffice may use (%2 MB, "
                            "SuiteMemoryLimitMB)")
                 .arg(megabytes(size), megabytes(bounds.maxBytes)));
    }
    // Only its data is written: holes stay holes.
    const int64_t written = std::min<int64_t>(size, int64_t{st.st_blocks} * 512);
    struct statvfs fs {};
    if (::statvfs(encodeFileName(stagingFolder).constData(), &fs) != 0) {
        return;
    }
    const int64_t free = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    if (written > free - StagedFile::kFreeSpaceMargin) {
        fail(QStringLiteral("it is %1 MB, more than the free space of %2 allows (%3 MB free)")
                 .arg(megabytes(written), printableFileName(stagingFolder), megabytes(free)));
    }
}

// The copy's name: the original's, made valid UTF-8 (the suite reads names as UTF-8; only the
// extension and the name as a sheet's caption matter to it).
QString stagedName(const QString& source) {
    QString name = QFileInfo(source).fileName();
    if (hasUndecodedBytes(name)) {
        name = QString::fromUtf8(encodeFileName(name));
    }
    return name;
}

}  // namespace

StagedFile::StagedFile(const QString& source, const QString& stagingFolder,
                       const StagingBounds& bounds) {
    const int in = ::open(encodeFileName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fail(errorText(errno));
    }
    try {
        copy(in, stagedName(source), stagingFolder, bounds);
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
}

StagedFile::StagedFile(int fd, const QString& name, const QString& stagingFolder,
                       const StagingBounds& bounds) {
    // The copy looks for holes by seeking; the position is put back for whoever shares it.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    try {
        copy(fd, stagedName(name), stagingFolder, bounds);
    } catch (...) {
        ::lseek(fd, position, SEEK_SET);
        throw;
    }
    ::lseek(fd, position, SEEK_SET);
}

void StagedFile::copy(int in, const QString& name, const QString& stagingFolder,
                      const StagingBounds& bounds) {
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        fail(errorText(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        fail(QStringLiteral("it is not a regular file"));
    }
    QDir().mkpath(stagingFolder);
    checkRoom(st, stagingFolder, bounds);
    for (int slot = 0; slot < kSlots && path_.isEmpty(); ++slot) {
        const QString folder = QStringLiteral("%1/%2").arg(stagingFolder).arg(slot);
        QDir().mkpath(folder);
        const QString target = folder + QLatin1Char('/') + name;
        // Taken when the name is free there: a slot in use holds a file of that name.
        const int out = ::open(encodeFileName(target).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST) {
                continue;
            }
            fail(errorText(errno));
        }
        bool copied = false;
        int error = 0;
        try {
            copied = copyData(in, out, st.st_size, bounds);
            error = errno;
        } catch (...) {
            ::close(out);
            ::unlink(encodeFileName(target).constData());
            throw;
        }
        ::close(out);
        if (!copied) {
            ::unlink(encodeFileName(target).constData());
            fail(errorText(error));
        }
        path_ = target;
    }
    if (path_.isEmpty()) {
        throw SuiteError(QStringLiteral("Too many files of this name are open at once."));
    }
}

StagedFile::~StagedFile() {
    ::unlink(encodeFileName(path_).constData());
}

void StagedFile::clear(const QString& stagingFolder) {
    QDir(stagingFolder).removeRecursively();
}

}  // namespace tsl
