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

TEST(StagedFile, CopyKeepsNameAndBytesAndIsRemovedAfterwards) {
    QTemporaryDir source;
    QTemporaryDir profile;
    const QString original = source.filePath(QStringLiteral("Mail list #1 100% Zoë.csv"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ann@example.com\n");
    }
    const QString staging = profile.filePath(QStringLiteral("stage"));
    QString copy;
    {
        const tsl::StagedFile staged(original, staging);
        copy = staged.path();
        EXPECT_TRUE(copy.startsWith(staging + QLatin1Char('/')));
        EXPECT_EQ(QFileInfo(copy).fileName(), QFileInfo(original).fileName());
        EXPECT_EQ(contents(copy), QByteArray("ann@example.com\n"));
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(contents(original), QByteArray("ann@example.com\n"));
}

TEST(StagedFile, TwoCopiesOfTheSameNameDoNotCollide) {
    QTemporaryDir source;
    QTemporaryDir profile;
    const QString original = source.filePath(QStringLiteral("book.ods"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString staging = profile.filePath(QStringLiteral("stage"));
    const tsl::StagedFile a(original, staging);
    const tsl::StagedFile b(original, staging);
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(QFile::exists(a.path()));
    EXPECT_TRUE(QFile::exists(b.path()));
}

TEST(StagedFile, CopyIsForTheOwnerOnly) {
    QTemporaryDir source;
    QTemporaryDir profile;
    const QString original = source.filePath(QStringLiteral("book.ods"));
    QFile f(original);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_TRUE(QFile::setPermissions(
        original, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    const tsl::StagedFile staged(original, profile.filePath(QStringLiteral("stage")));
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
