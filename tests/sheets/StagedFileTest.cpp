// A workbook is handed to the suite as a copy in its profile, named by its extension, and the
// copy goes with the object that made it. Whatever stands at the user's path, and whatever a
// neighbour does to it meanwhile, the copy is made or refused without ever blocking; a failure
// of our own working folder says so, and names it.
#include "common/FileNames.h"
#include "sheets/SuiteError.h"
#include "sheets/process/StagedFile.h"
#include "support/LeaseHolder.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

TEST(StagedFile, CopyKeepsTheBytesAndTheExtensionAndIsRemovedAfterwards) {
    const Folders folders(QStringLiteral("Mail list #1 100% Zoë.csv"), "ann@example.com\n");
    ASSERT_FALSE(folders.original.isEmpty());
    QString copy;
    {
        const tsl::StagedFile staged(folders.original, folders.staging);
        copy = staged.path();
        EXPECT_TRUE(copy.startsWith(folders.staging + QLatin1Char('/')));
        EXPECT_EQ(QFileInfo(copy).suffix(), QStringLiteral("csv"));
        EXPECT_EQ(contents(copy), QByteArray("ann@example.com\n"));
        // The suite names a text file's sheet after the copy: it shows as the user's file.
        const QString suiteName = QFileInfo(copy).completeBaseName();
        EXPECT_EQ(staged.sheetName(0, suiteName), QString::fromUtf8("Mail list #1 100% Zoë"));
        EXPECT_EQ(staged.sheetName(1, suiteName), suiteName);
        EXPECT_EQ(staged.sheetName(0, QStringLiteral("Sheet1")), QStringLiteral("Sheet1"));
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(contents(folders.original), QByteArray("ann@example.com\n"));
}

// The copy's name is made from the extension alone; the name of the sheet the suite names
// after the file comes from the user's name.
struct NameCase {
    const char* label;
    QByteArray name;        // the user's file's name, as bytes
    const char* extension;  // the copy's, "" for none
    QString sheetName;
};

// A byte that is not UTF-8 shows as U+FFFD in a sheet's name, as the suite showed it before.
const QChar kReplaced(0xfffd);

const NameCase kNames[] = {
    {"Plain", "book.ods", "ods", QStringLiteral("book")},
    {"TwoDots", "x.tar.CSV", "CSV", QStringLiteral("x.tar")},
    {"LeadingDotOnly", ".csv", "csv", QStringLiteral(".csv")},
    {"Hidden", ".hidden.csv", "csv", QStringLiteral(".hidden")},
    {"NoExtension", "noext", "", QStringLiteral("noext")},
    {"NotUtf8", "alt-\xe9t\xe9.ods", "ods", QStringLiteral("alt-") + kReplaced + 't' + kReplaced},
    // 251 bytes that are not UTF-8 and ".csv": kept in the copy's name, each would take
    // three bytes in UTF-8, far past what a name may be.
    {"LongNotUtf8", QByteArray(251, '\xe9') + ".csv", "csv", QString(251, kReplaced)},
    {"ExtensionNotUtf8", "a.\xe9t", "", QStringLiteral("a")},
    {"ExtensionWithEscape", "a.c\x1b[2Jsv", "", QStringLiteral("a")},
    {"LongExtension", "a." + QByteArray(40, 'x'), "", QStringLiteral("a")},
};

class StagedNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(StagedNames, CopyIsNamedByTheExtensionAlone) {
    const NameCase& c = GetParam();
    const Folders folders(QStringLiteral("unused"));
    // Made by its bytes: Qt's own file classes would write the name as UTF-8.
    const QString original = folders.source.filePath(tsl::decodeFileName(c.name));
    const int fd = ::open(tsl::encodeFileName(original).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0) << c.label;
    ASSERT_EQ(::write(fd, "ann@example.com\n", 16), 16);
    ::close(fd);
    const tsl::StagedFile staged(original, folders.staging);
    const QByteArray name = tsl::encodeFileName(QFileInfo(staged.path()).fileName());
    EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name);  // valid UTF-8
    EXPECT_LE(name.size(), 40);
    const QByteArray extension(c.extension);
    if (extension.isEmpty()) {
        EXPECT_FALSE(name.contains('.')) << name.toStdString();
    } else {
        EXPECT_TRUE(name.endsWith("." + extension)) << name.toStdString();
    }
    EXPECT_EQ(contents(staged.path()), QByteArray("ann@example.com\n"));
    const int dot = name.lastIndexOf('.');
    const QString suiteName = QString::fromUtf8(dot > 0 ? name.left(dot) : name);
    EXPECT_EQ(staged.sheetName(0, suiteName), c.sheetName);
}

std::string nameCase(const ::testing::TestParamInfo<NameCase>& param) {
    return param.param.label;
}

INSTANTIATE_TEST_SUITE_P(Names, StagedNames, ::testing::ValuesIn(kNames), nameCase);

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

// What staging gave: the copy's contents, or the message it was refused with.
struct Outcome {
    bool copied = false;
    QByteArray bytes;
    QString refused;
};

Outcome stage(const QString& source, const QString& staging,
              const tsl::StagingBounds& bounds = {}) {
    try {
        const tsl::StagedFile staged(source, staging, bounds);
        return {true, contents(staged.path()), QString()};
    } catch (const tsl::SuiteError& e) {
        return {false, QByteArray(), QString::fromUtf8(e.what())};
    }
}

// Runs f on a thread of its own and gives what it returned, or nothing when it is still
// running after the tests' wait bound: an open that blocks for ever would hold the test
// program for ever too. What f uses must be its own (it may outlive the test).
template <class T>
std::optional<T> finishes(std::function<T()> f) {
    struct State {
        std::atomic<bool> done = false;
        T result;
    };
    const auto state = std::make_shared<State>();
    std::thread([state, f = std::move(f)] {
        state->result = f();
        state->done = true;
    }).detach();
    if (!tsl::test::waitUntil([&] { return state->done.load(); })) {
        return std::nullopt;
    }
    return state->result;
}

TEST(StagedFile, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    const auto folders = std::make_shared<Folders>(QStringLiteral("unused"));
    const QString pipe = folders->source.filePath(QStringLiteral("pipe.ods"));
    ASSERT_EQ(::mkfifo(tsl::encodeFileName(pipe).constData(), 0600), 0);
    const auto outcome =
        finishes<Outcome>([folders, pipe] { return stage(pipe, folders->staging); });
    ASSERT_TRUE(outcome.has_value()) << "staging a named pipe blocked";
    EXPECT_FALSE(outcome->copied);
    EXPECT_EQ(outcome->refused, QStringLiteral("The path is not a regular file (a named pipe)."));
}

// A neighbour who may write into the folder exchanges the workbook with a named pipe, over and
// over (renameat2 with RENAME_EXCHANGE): every copy is made whole or refused, and none waits.
TEST(StagedFile, AWorkbookExchangedForANamedPipeInALoopNeverBlocks) {
    constexpr int kTries = 400;
    const QByteArray workbook("PK-ann@example.com-the-workbook");
    const auto folders = std::make_shared<Folders>(QStringLiteral("race.ods"), workbook);
    ASSERT_FALSE(folders->original.isEmpty());
    const QString pipe = folders->source.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(tsl::encodeFileName(pipe).constData(), 0600), 0);
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    const QByteArray a = tsl::encodeFileName(folders->original);
    const QByteArray b = tsl::encodeFileName(pipe);
    std::thread neighbour([stop, a, b] {
        while (!*stop) {
            ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
        }
    });
    // At least kTries, and on until both a copy and a refusal were seen: on a busy machine the
    // neighbour may not get its turn for a while.
    const auto outcomes = finishes<std::vector<Outcome>>([folders] {
        const auto until = std::chrono::steady_clock::now() + tsl::test::kWaitBound / 2;
        std::vector<Outcome> all;
        bool copied = false;
        bool refused = false;
        while (static_cast<int>(all.size()) < kTries ||
               (!(copied && refused) && std::chrono::steady_clock::now() < until)) {
            all.push_back(stage(folders->original, folders->staging));
            (all.back().copied ? copied : refused) = true;
            if (!all.back().copied) {
                std::this_thread::yield();
            }
        }
        return all;
    });
    *stop = true;
    neighbour.join();
    ASSERT_TRUE(outcomes.has_value()) << "a copy blocked in open";
    int copied = 0;
    for (const Outcome& o : *outcomes) {
        if (o.copied) {
            ++copied;
            EXPECT_EQ(o.bytes, workbook);
        } else {
            EXPECT_TRUE(
                o.refused == QStringLiteral("The path is not a regular file (a named pipe).") ||
                o.refused == QStringLiteral("The file was replaced while it was being opened."))
                << o.refused.toStdString();
        }
    }
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, static_cast<int>(outcomes->size()));
}

// A program that holds the file with a lease makes an open wait until it lets go, 45 s by
// default: the copy waits no longer than its deadline, and goes on at once when the holder
// lets go.
TEST(StagedFile, AFileHeldByALeaseIsWaitedForNoLongerThanTheDeadline) {
    const auto folders = std::make_shared<Folders>(QStringLiteral("held.ods"), "held");
    const tsl::test::LeaseHolder holder(folders->original, false);
    ASSERT_TRUE(holder.held) << "no lease could be taken here";
    const auto started = std::chrono::steady_clock::now();
    tsl::StagingBounds bounds;
    bounds.deadline = started + std::chrono::seconds(1);
    const auto outcome = finishes<Outcome>(
        [folders, bounds] { return stage(folders->original, folders->staging, bounds); });
    ASSERT_TRUE(outcome.has_value()) << "the copy waited for the lease";
    EXPECT_FALSE(outcome->copied);
    EXPECT_TRUE(outcome->refused.contains(QStringLiteral("another program holds it (a lease)")))
        << outcome->refused.toStdString();
    // Not the kernel's 45 s for a lease to be broken.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(StagedFile, AFileWhoseLeaseIsGivenUpIsCopied) {
    const auto folders = std::make_shared<Folders>(QStringLiteral("held.ods"), "held");
    const tsl::test::LeaseHolder holder(folders->original, true);
    ASSERT_TRUE(holder.held) << "no lease could be taken here";
    const auto outcome =
        finishes<Outcome>([folders] { return stage(folders->original, folders->staging); });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->copied) << outcome->refused.toStdString();
    EXPECT_EQ(outcome->bytes, QByteArray("held"));
}

// A descriptor opened elsewhere (a client that hands its file over) is copied as it is: only
// a regular file, its offset left alone, the descriptor left open.
TEST(StagedFile, CopiesFromAnOpenDescriptorOfARegularFileOnly) {
    const Folders folders(QStringLiteral("Kunden.XLSX"), "0123456789");
    const int fd = ::open(tsl::encodeFileName(folders.original).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    {
        const tsl::StagedFile staged(fd, folders.original, folders.staging);
        EXPECT_EQ(QFileInfo(staged.path()).suffix(), QStringLiteral("XLSX"));
        EXPECT_EQ(contents(staged.path()), QByteArray("0123456789"));
        EXPECT_EQ(staged.sheetName(0, QFileInfo(staged.path()).completeBaseName()),
                  QStringLiteral("Kunden"));
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4);
    ::close(fd);

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    try {
        tsl::StagedFile staged(pipe[0], QStringLiteral("book.ods"), folders.staging);
        FAIL() << "a pipe was copied";
    } catch (const tsl::SuiteError& e) {
        EXPECT_STREQ(e.what(), "The path is not a regular file (a named pipe).");
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Our working folder failing is not the user's file's fault: the message names the folder.
TEST(StagedFile, AWorkingFolderThatCannotBeMadeIsNamed) {
    const Folders folders(QStringLiteral("book.ods"));
    // A file where the working folder's parent should be.
    const QString staging = folders.original + QStringLiteral("/stage");
    const Outcome outcome = stage(folders.original, staging);
    EXPECT_FALSE(outcome.copied);
    EXPECT_TRUE(outcome.refused.startsWith(
        QStringLiteral("The working copy could not be made in %1: ").arg(staging)))
        << outcome.refused.toStdString();
    EXPECT_TRUE(outcome.refused.contains(
        QStringLiteral("%1 cannot be written (a file is in the way)").arg(folders.original)))
        << outcome.refused.toStdString();
}

TEST(StagedFile, AWriteThatFailsIsTheWorkingFolders) {
    const Folders folders(QStringLiteral("book.ods"), QByteArray(1 << 20, 'a'));
    // Files may not grow past 64 KB here: every write past it fails with EFBIG.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit small = saved;
    small.rlim_cur = 64 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome outcome = stage(folders.original, folders.staging);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(outcome.copied);
    EXPECT_EQ(outcome.refused,
              QStringLiteral("The working copy could not be made in %1 (%2).")
                  .arg(folders.staging, QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_TRUE(stagedFiles(folders.staging).isEmpty());
}

// On a small file system of its own (a tmpfs of 48 MB, mounted in a mount namespace that an
// ordinary user may make too), a small file is copied, a big one refused with figures that
// agree, and a read-only working folder is named. The test program runs itself once more
// there; this is the part that runs inside.
constexpr const char* kSmallDisk = "TESSALOOM_SMALL_DISK";

void onTheSmallDisk(const QString& disk) {
    QTemporaryDir source;
    const auto write = [&](const QString& name, int megabytes) {
        QFile f(source.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'a');
        for (int i = 0; i < megabytes; ++i) {
            f.write(block);
        }
        return f.fileName();
    };
    const QString staging = disk + QStringLiteral("/stage");
    // 1 MB with 48 MB free: a fixed 256 MB margin refused it.
    const Outcome small = stage(write(QStringLiteral("small.ods"), 1), staging);
    EXPECT_TRUE(small.copied) << small.refused.toStdString();

    const Outcome big = stage(write(QStringLiteral("big.ods"), 20), staging);
    EXPECT_FALSE(big.copied);
    const QRegularExpression figures(QStringLiteral(
        R"(^There is not enough free space for a working copy in (.*): it needs (\d+) MB )"
        R"(\(the file's (\d+) MB and a margin\), (\d+) MB are free\.$)"));
    const QRegularExpressionMatch m = figures.match(big.refused);
    ASSERT_TRUE(m.hasMatch()) << big.refused.toStdString();
    EXPECT_EQ(m.captured(1), staging);
    EXPECT_EQ(m.captured(3).toInt(), 20);
    EXPECT_GT(m.captured(2).toInt(), m.captured(4).toInt());
    EXPECT_GE(m.captured(2).toInt(), 20);
    EXPECT_LE(m.captured(4).toInt(), 48);
    EXPECT_TRUE(stagedFiles(staging).isEmpty());

    const QString readOnly = disk + QStringLiteral("/read-only/stage");
    const Outcome refused = stage(write(QStringLiteral("book.ods"), 0), readOnly);
    EXPECT_TRUE(refused.refused.startsWith(
        QStringLiteral("The working copy could not be made in %1: ").arg(readOnly)))
        << refused.refused.toStdString();
    EXPECT_TRUE(refused.refused.contains(QString::fromLocal8Bit(std::strerror(EROFS))))
        << refused.refused.toStdString();
}

QString thisProgram() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

TEST(StagedFileOnASmallDisk, FreeSpaceIsTheFilesSizeAndAMarginAndTheMessageAgrees) {
    const QString inside = qEnvironmentVariable(kSmallDisk);
    if (!inside.isEmpty()) {
        onTheSmallDisk(inside);
        return;
    }
    if (QProcess::execute(QStringLiteral("unshare"), {"-rm", "true"}) != 0) {
        GTEST_SKIP() << "no mount namespace can be made here";
    }
    QTemporaryDir disk;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unshare"),
            {"-rm", "sh", "-c",
             "mount -t tmpfs -o size=48m tmpfs \"$0\" && mkdir \"$0/read-only\" && "
             "mount -t tmpfs -o size=1m,ro tmpfs \"$0/read-only\" && "
             "TESSALOOM_SMALL_DISK=\"$0\" exec \"$1\" "
             "--gtest_filter=StagedFileOnASmallDisk."
             "FreeSpaceIsTheFilesSizeAndAMarginAndTheMessageAgrees",
             disk.path(), thisProgram()});
    ASSERT_TRUE(p.waitForFinished(tsl::test::kWaitBoundMs));
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
