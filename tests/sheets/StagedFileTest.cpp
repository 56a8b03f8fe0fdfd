// A workbook is handed to the suite as a copy in its profile, under the same name, and the
// copy goes with the object that made it.
#include "common/FileNames.h"
#include "sheets/SuiteError.h"
#include "sheets/process/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A source folder holding one workbook, and a profile folder to stage it in.
struct Folders {
    QTemporaryDir source;
    QTemporaryDir profile;
    QString original;
    QString staging = profile.filePath(QStringLiteral("stage"));

    explicit Folders(const QString& name, const QByteArray& bytes = "x")
        : original(source.filePath(name)) {
        QFile f(original);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            original.clear();
        }
    }
};

TEST(StagedFile, CopyKeepsNameAndBytesAndIsRemovedAfterwards) {
    const Folders folders(QStringLiteral("Mail list #1 100% Zoë.csv"), "ann@example.com\n");
    ASSERT_FALSE(folders.original.isEmpty());
    QString copy;
    {
        const tsl::StagedFile staged(folders.original, folders.staging);
        copy = staged.path();
        EXPECT_TRUE(copy.startsWith(folders.staging + QLatin1Char('/')));
        EXPECT_EQ(QFileInfo(copy).fileName(), QFileInfo(folders.original).fileName());
        EXPECT_EQ(contents(copy), QByteArray("ann@example.com\n"));
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(contents(folders.original), QByteArray("ann@example.com\n"));
}

TEST(StagedFile, TwoCopiesOfTheSameNameDoNotCollide) {
    const Folders folders(QStringLiteral("book.ods"));
    ASSERT_FALSE(folders.original.isEmpty());
    const tsl::StagedFile a(folders.original, folders.staging);
    const tsl::StagedFile b(folders.original, folders.staging);
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(QFile::exists(a.path()));
    EXPECT_TRUE(QFile::exists(b.path()));
}

TEST(StagedFile, CopyIsForTheOwnerOnly) {
    const Folders folders(QStringLiteral("book.ods"));
    ASSERT_TRUE(QFile::setPermissions(folders.original, QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadOther | QFile::ReadGroup));
    const tsl::StagedFile staged(folders.original, folders.staging);
    EXPECT_EQ(QFile::permissions(staged.path()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(StagedFile, UnreadableSourceFailsWithItsReason) {
    QTemporaryDir profile;
    EXPECT_THROW(tsl::StagedFile(profile.filePath(QStringLiteral("gone.ods")),
                                 profile.filePath(QStringLiteral("stage"))),
                 tsl::SuiteError);
}

TEST(StagedFile, ClearRemovesWhatACrashLeft) {
    QTemporaryDir profile;
    const QString staging = profile.filePath(QStringLiteral("stage"));
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/0")));
    QFile f(staging + QStringLiteral("/0/book.ods"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    tsl::StagedFile::clear(staging);
    EXPECT_FALSE(QFile::exists(f.fileName()));
}

// A file of size bytes that holds nothing on disk but its last byte.
bool makeSparse(const QString& path, off_t size) {
    const int fd =
        ::open(tsl::encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool ok = fd >= 0 && ::pwrite(fd, "x", 1, size - 1) == 1;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

int64_t bytesOnDisk(const QString& path) {
    struct stat st {};
    return ::stat(tsl::encodeFileName(path).constData(), &st) == 0 ? int64_t{st.st_blocks} * 512
                                                                   : -1;
}

// Everything below the staging folder, by name.
QStringList stagedFiles(const QString& staging) {
    QStringList found;
    for (int slot = 0; slot < 4; ++slot) {
        found << QDir(staging + QStringLiteral("/%1").arg(slot)).entryList(QDir::Files);
    }
    return found;
}

TEST(StagedFile, FileLargerThanTheMemoryBoundFailsBeforeAnythingIsWritten) {
    const Folders folders(QStringLiteral("huge.ods"));
    ASSERT_TRUE(makeSparse(folders.original, off_t{6} << 30));  // 6 GB, nothing on disk
    tsl::StagingBounds bounds;
    bounds.maxBytes = int64_t{1} << 30;
    const auto started = std::chrono::steady_clock::now();
    try {
        tsl::StagedFile staged(folders.original, folders.staging, bounds);
        FAIL() << "staged a file larger than the bound";
    } catch (const tsl::SuiteError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("SuiteMemoryLimitMB")))
            << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(stagedFiles(folders.staging).isEmpty());
}

TEST(StagedFile, SparseFileStaysSparse) {
    const Folders folders(QStringLiteral("holes.ods"));
    constexpr off_t kSize = off_t{256} << 20;
    ASSERT_TRUE(makeSparse(folders.original, kSize));
    const tsl::StagedFile staged(folders.original, folders.staging);
    EXPECT_EQ(QFileInfo(staged.path()).size(), kSize);
    EXPECT_LT(bytesOnDisk(staged.path()), int64_t{16} << 20);
    QFile copy(staged.path());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.seek(kSize - 2));
    EXPECT_EQ(copy.read(2), QByteArray("\0x", 2));
}

TEST(StagedFile, CopyPastTheDeadlineIsGivenUpAndRemoved) {
    const Folders folders(QStringLiteral("slow.ods"), QByteArray(1 << 20, 'a'));
    ASSERT_FALSE(folders.original.isEmpty());
    tsl::StagingBounds bounds;
    bounds.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    try {
        tsl::StagedFile staged(folders.original, folders.staging, bounds);
        FAIL() << "copied past the deadline";
    } catch (const tsl::SuiteError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("longer than")))
            << e.what();
    }
    EXPECT_TRUE(stagedFiles(folders.staging).isEmpty());
}

TEST(StagedFile, NameThatIsNotUtf8IsCopiedUnderAUtf8Name) {
    const Folders folders(QStringLiteral("unused"));
    // Made by its bytes: Qt's own file classes would write the name as UTF-8.
    const QString original = folders.source.filePath(tsl::decodeFileName("alt-\xe9t\xe9.ods"));
    const int fd = ::open(tsl::encodeFileName(original).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "ann@example.com\n", 16), 16);
    ::close(fd);
    const tsl::StagedFile staged(original, folders.staging);
    const QByteArray name = tsl::encodeFileName(QFileInfo(staged.path()).fileName());
    EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name);  // valid UTF-8
    EXPECT_TRUE(name.startsWith("alt-") && name.endsWith(".ods")) << name.toStdString();
    EXPECT_EQ(contents(staged.path()), QByteArray("ann@example.com\n"));
}

}  // namespace

// A file handed over by a client is copied from its descriptor: what the client opened, even
// once nothing at its path is left, under the name it gave; the descriptor's position is not
// moved, and anything but a regular file is refused.
TEST(StagedFile, FromADescriptorCopiesWhatWasOpenedUnderTheNameGiven) {
    const Folders folders(QStringLiteral("opened.csv"), "ann@example.com\n");
    ASSERT_FALSE(folders.original.isEmpty());
    const int fd = ::open(tsl::encodeFileName(folders.original).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::unlink(tsl::encodeFileName(folders.original).constData()), 0);
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    {
        const tsl::StagedFile staged(fd, QStringLiteral("Given name.csv"), folders.staging);
        EXPECT_EQ(QFileInfo(staged.path()).fileName(), QStringLiteral("Given name.csv"));
        EXPECT_EQ(contents(staged.path()), QByteArray("ann@example.com\n"));
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
    ::close(fd);

    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    EXPECT_THROW(tsl::StagedFile(pipeFds[0], QStringLiteral("pipe.csv"), folders.staging),
                 tsl::SuiteError);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}
