// A file a client handed over is named, while held, by a path that stands for its descriptor
// and names nothing on disk: a reader that did not know it would fail, not read another file.
#include "sheets/HeldFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(HeldFile, PathStandsForTheDescriptorWhileHeldAndNamesNothingOnDisk) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.ods"));
    const int made = ::open(file.toUtf8().constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    ::close(made);
    const int fd = ::open(file.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString path;
    {
        const tsl::HeldFile held(fd, QStringLiteral("Ann's list.ods"));
        path = held.path();
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Ann's list.ods"));
        EXPECT_EQ(tsl::heldDescriptor(path), fd);
        errno = 0;
        EXPECT_LT(::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC), 0);
        EXPECT_EQ(errno, ENOTDIR);
        EXPECT_EQ(tsl::heldDescriptor(file), -1);
    }
    EXPECT_EQ(tsl::heldDescriptor(path), -1);
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed with it
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
