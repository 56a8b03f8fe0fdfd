// A workbook is handed to the suite as a copy in its profile, under the same name, and the
// copy goes with the object that made it.
#include "sheets/StagedFile.h"
#include "sheets/SuiteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

}  // namespace
