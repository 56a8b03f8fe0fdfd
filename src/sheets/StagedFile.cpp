/*
 * Copies a user's workbook into the first free numbered slot folder under a staging folder,
 * keeping its file name, and removes the copy when the object is destroyed. A slot is free when it
 * holds no file of that name, and the exclusive create tests and claims the slot in one step, so
 * two copies of one name land in different slots. Copying tries the kernel's file-to-file copy
 * first and falls back to a read/write loop. Each failure closes the source and throws SuiteError.
 */
#include "sheets/StagedFile.h"

#include "sheets/SuiteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl {

namespace {

// More than a suite ever has open at once.
constexpr int kSlots = 64;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies everything from in to out; false with errno set on failure.
bool copyAll(int in, int out) {
    for (;;) {
        // Asks for up to 1 GiB per call: 0 means the end of the input, and a positive count means
        // more may follow.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (n == 0) {
            return true;
        }
        if (n > 0) {
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        // Only these errors mean the kernel cannot copy between these two files, for example
        // across file systems; any other error is a real failure.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return false;
        }
        break;  // not between these files: copy by hand
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take fewer bytes than asked, so the rest of the chunk is written again until
        // all n bytes are out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) {
                return false;
            }
            done += w > 0 ? w : 0;
        }
    }
}

}  // namespace

StagedFile::StagedFile(const QString& source, const QString& stagingFolder) {
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        throw SuiteError(
            QStringLiteral("The file could not be copied for reading: %1").arg(errorText(errno)));
    }
    const QString name = QFileInfo(source).fileName();
    // Stops at the first slot where a copy was made, or after 64 tries, so a 65th open copy of one
    // name gets no slot.
    for (int slot = 0; slot < kSlots && path_.isEmpty(); ++slot) {
        const QString folder = QStringLiteral("%1/%2").arg(stagingFolder).arg(slot);
        QDir().mkpath(folder);
        const QString copy = folder + QLatin1Char('/') + name;
        // Taken when the name is free there: a slot in use holds a file of that name.
        const int out = ::open(QFile::encodeName(copy).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST) {
                continue;
            }
            const int error = errno;
            ::close(in);
            throw SuiteError(QStringLiteral("The file could not be copied for reading: %1")
                                 .arg(errorText(error)));
        }
        const bool copied = copyAll(in, out);
        // errno is saved first because close may change it.
        const int error = errno;
        ::close(out);
        if (!copied) {
            ::unlink(QFile::encodeName(copy).constData());
            ::close(in);
            throw SuiteError(QStringLiteral("The file could not be copied for reading: %1")
                                 .arg(errorText(error)));
        }
        path_ = copy;
    }
    ::close(in);
    if (path_.isEmpty()) {
        throw SuiteError(QStringLiteral("Too many files of this name are open at once."));
    }
}

StagedFile::~StagedFile() {
    ::unlink(QFile::encodeName(path_).constData());
}

void StagedFile::clear(const QString& stagingFolder) {
    QDir(stagingFolder).removeRecursively();
}

}  // namespace tsl
