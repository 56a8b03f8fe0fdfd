/*
 * Tests of WriteResultsFile, which writes a table's texts to a file either one per CRLF line or
 * comma-joined on a single CRLF line, calling a yield callback once per row. On success the file
 * holds exactly the expected bytes, nothing is reported and no other entry is left in the folder.
 * Each failure is made in a way that also stops root: a path through a regular file, a folder as
 * target, a read-only folder saved as user nobody, a file-size limit, a list emptied mid-save, a
 * throwing or false-returning yield, and the process exiting mid-write. In every case the test
 * checks the single report's line and location and that the old file is still whole.
 */
#include "common/ErrorReport.h"
#include "results/ResultsFile.h"
#include "support/AsNobody.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <string>
#include <vector>

namespace {

using tsl::ResultsLayout;

using tsl::test::RecordingReporter;

// Returns a marker rather than empty bytes, so a missing file never matches an expected empty
// file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return f.readAll();
}

// A failed ASSERT here returns only from this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Hidden entries are listed as well, so any leftover file beside the target shows up.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Names the layout in a failure's message.
std::string layoutName(ResultsLayout layout) {
    return layout == ResultsLayout::Lines ? "Lines" : "CommaJoined";
}

struct LayoutCase {
    ResultsLayout layout;
    QStringList texts;
    QByteArray bytes;
};

class ResultsFileBytes : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ResultsFileBytes, FileHoldsExactlyTheseBytes) {
    const LayoutCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("results");  // no extension is added
    // Longer than every expected result, so a write that did not truncate would leave a tail
    // behind.
    writeFile(path, "old content that is longer than any of the new files\r\n");
    RecordingReporter rec;
    tsl::Trap trap("Form1.PushButton6_Click");
    int yields = 0;

    EXPECT_TRUE(tsl::WriteResultsFile(trap, path, c.layout, tsl::StringTable(c.texts), [&] {
        ++yields;
        return true;
    }));

    EXPECT_EQ(readAll(path), c.bytes);
    EXPECT_EQ(tsl::resultsFileBytes(c.layout, c.texts), c.bytes);
    // One yield per row; for the empty cases that is none.
    EXPECT_EQ(yields, c.texts.size());
    EXPECT_TRUE(rec.reports.empty());
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"results"});
}

// An empty list gives zero bytes in Lines but a lone CRLF in CommaJoined; a single text gives the
// same bytes in both layouts.
INSTANTIATE_TEST_SUITE_P(
    BothLayouts, ResultsFileBytes,
    ::testing::Values(LayoutCase{ResultsLayout::Lines, {}, QByteArray()},
                      LayoutCase{ResultsLayout::CommaJoined, {}, QByteArray("\r\n")},
                      LayoutCase{ResultsLayout::Lines, {"X@y.org"}, QByteArray("X@y.org\r\n")},
                      LayoutCase{
                          ResultsLayout::CommaJoined, {"X@y.org"}, QByteArray("X@y.org\r\n")},
                      LayoutCase{ResultsLayout::Lines,
                                 {"Bob@Example.com", "a@b.cd", "zed@q.net"},
                                 QByteArray("Bob@Example.com\r\na@b.cd\r\nzed@q.net\r\n")},
                      LayoutCase{ResultsLayout::CommaJoined,
                                 {"Bob@Example.com", "a@b.cd", "zed@q.net"},
                                 QByteArray("Bob@Example.com,a@b.cd,zed@q.net\r\n")}));

TEST(ResultsFile, EmptyFileReallyHasZeroBytesAndCommaFileTwo) {
    QTemporaryDir dir;
    tsl::Trap trap("Form1.PushButton6_Click");
    const tsl::StringTable none(QStringList{});
    ASSERT_TRUE(tsl::WriteResultsFile(trap, dir.filePath("a"), ResultsLayout::Lines, none, {}));
    ASSERT_TRUE(
        tsl::WriteResultsFile(trap, dir.filePath("b"), ResultsLayout::CommaJoined, none, {}));
    EXPECT_EQ(QFileInfo(dir.filePath("a")).size(), 0);
    EXPECT_EQ(QFileInfo(dir.filePath("b")).size(), 2);
}

// Makes the target unwritable in a way that also holds for root.
struct FailureCase {
    const char* name;
    ResultsLayout layout;
    int expectedLine;
};

// A target below a "folder" that is really a file cannot be created at all.
TEST(ResultsFileFailure, FolderThatIsAFileGivesOneReportAtOpen) {
    // Each layout gets a fresh folder, so the entry check sees only that layout's leftovers.
    for (ResultsLayout layout : {ResultsLayout::Lines, ResultsLayout::CommaJoined}) {
        SCOPED_TRACE(layoutName(layout));
        QTemporaryDir dir;
        writeFile(dir.filePath("notafolder"), "keep");
        RecordingReporter rec;
        tsl::Trap trap("Form1.PushButton3_Click");
        const tsl::StringTable results(QStringList{"a@b.cd", "e@f.gh", "i@j.kl"});

        EXPECT_FALSE(
            tsl::WriteResultsFile(trap, dir.filePath("notafolder/out.txt"), layout, results, {}));

        ASSERT_EQ(rec.reports.size(), 1u);
        EXPECT_EQ(rec.reports[0].line, 130);
        EXPECT_EQ(rec.reports[0].location, "Form1.PushButton3_Click");
        EXPECT_FALSE(rec.reports[0].description.isEmpty());
        EXPECT_EQ(readAll(dir.filePath("notafolder")), "keep");
        // Nothing was created beside the file that stands in for a folder.
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"notafolder"});
    }
}

// The user confirmed overwriting a name that is an existing folder.
TEST(ResultsFileFailure, TargetThatIsAFolderGivesOneReportAndStaysAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    writeFile(dir.filePath("out/inside.txt"), "inside");
    RecordingReporter rec;
    tsl::Trap trap("Form1.PushButton6_Click");

    // The target is a folder holding a file; the folder and its content must survive the failed
    // save.
    EXPECT_FALSE(tsl::WriteResultsFile(trap, dir.filePath("out"), ResultsLayout::Lines,
                                       tsl::StringTable(QStringList{"a@b.cd"}), {}));

    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].line, 130);
    EXPECT_TRUE(QFileInfo(dir.filePath("out")).isDir());
    EXPECT_EQ(readAll(dir.filePath("out/inside.txt")), "inside");
}

// A read-only folder stops ordinary users; root passes through permissions, so as root the
// save runs as user "nobody" in a child process.
TEST(ResultsFileFailure, ReadOnlyFolderKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    writeFile(path, "old\r\n");
    // The file itself stays writable; only the folder refuses new entries. The save must still
    // fail with one report at 130 and leave the old bytes.
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::ReadOther | QFile::WriteOwner | QFile::WriteOther);
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Returns the outcome and the report lines as plain strings so the result can come back from
    // the child process.
    const auto save = [&] {
        RecordingReporter rec;
        tsl::Trap trap("Form1.PushButton6_Click");
        const bool ok =
            tsl::WriteResultsFile(trap, path, ResultsLayout::Lines,
                                  tsl::StringTable(QStringList{"a@b.cd", "e@f.gh"}), {});
        QStringList out{ok ? "saved" : "failed"};
        for (const tsl::ErrorReport& r : rec.reports) {
            out << QString::number(r.line);
        }
        return out;
    };
    // An empty result means running as root but unable to switch to nobody.
    std::optional<QStringList> got = ::geteuid() == 0 ? tsl::test::asNobody(save) : save();
    // Write permission goes back before any skip, so QTemporaryDir can remove its folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!got) {
        GTEST_SKIP() << "running as root and unable to switch to user nobody";
    }

    EXPECT_EQ(*got, (QStringList{"failed", "130"}));
    EXPECT_EQ(readAll(path), "old\r\n");
}

// The file-size limit of the process stands in for a full disk: the kernel refuses the
// bytes (EFBIG) for root just as for anyone else.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that passing the limit makes write fail with EFBIG instead of ending
    // the process; ok_ records whether the new limit took.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores both the limit and the handler, so the block around the save ends the limit before
    // the files are checked.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST(ResultsFileFailure, FullDiskGivesOneReportAndKeepsTheOldFile) {
    struct Case {
        ResultsLayout layout;
        int line;  // the write that meets the limit
    };
    for (const Case c : {Case{ResultsLayout::Lines, 136}, Case{ResultsLayout::CommaJoined, 142}}) {
        SCOPED_TRACE(layoutName(c.layout));
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        writeFile(path, "old1@x.org\r\nold2@x.org\r\n");
        RecordingReporter rec;
        tsl::Trap trap("Form1.PushButton6_Click");
        QStringList many;
        for (int i = 0; i < 50; ++i) {
            many << QStringLiteral("person%1@example.org").arg(i);
        }
        bool written = true;
        {
            FileSizeLimit limit(16);
            ASSERT_TRUE(limit.ok());
            written = tsl::WriteResultsFile(trap, path, c.layout, tsl::StringTable(many), {});
        }

        EXPECT_FALSE(written);
        ASSERT_EQ(rec.reports.size(), 1u);
        EXPECT_EQ(rec.reports[0].line, c.line);
        // The description is the system's text for EFBIG.
        EXPECT_EQ(rec.reports[0].description, "File too large");
        EXPECT_EQ(readAll(path), "old1@x.org\r\nold2@x.org\r\n");
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"out.txt"});
    }
}

// A table whose rows can be taken away while the save lets the window through.
class ShrinkingTable final : public tsl::ListTable {
public:
    // Each text call builds a table over the current texts, so after clear() every row is out of
    // range.
    explicit ShrinkingTable(QStringList texts) : texts_(std::move(texts)) {}
    int rowCount() const override { return static_cast<int>(texts_.size()); }
    int columnCount() const override { return 1; }
    QString text(int row, int column) const override {
        return tsl::StringTable(texts_).text(row, column);
    }
    void clear() { texts_.clear(); }

private:
    QStringList texts_;
};

TEST(ResultsFileFailure, ListEmptiedDuringTheSaveGivesOneReportAndKeepsTheOldFile) {
    for (ResultsLayout layout : {ResultsLayout::Lines, ResultsLayout::CommaJoined}) {
        SCOPED_TRACE(layoutName(layout));
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        writeFile(path, "old\r\n");
        RecordingReporter rec;
        tsl::Trap trap("Form1.PushButton6_Click");
        ShrinkingTable table({"a@b.cd", "e@f.gh", "i@j.kl", "m@n.op"});
        int yields = 0;

        EXPECT_FALSE(tsl::WriteResultsFile(trap, path, layout, table, [&] {
            // Clearing on the second yield leaves the save reaching for a row that is gone; it is
            // reported at 136 and no third yield happens.
            if (++yields == 2) {
                table.clear();  // "Clear Results" pressed while saving
            }
            return true;
        }));

        ASSERT_EQ(rec.reports.size(), 1u);
        EXPECT_EQ(rec.reports[0].line, 136);
        EXPECT_EQ(yields, 2);
        EXPECT_EQ(readAll(path), "old\r\n");
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"out.txt"});
    }
}

TEST(ResultsFileInterrupted, FailingWindowTurnKeepsTheOldFileAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    writeFile(path, "old\r\n");
    RecordingReporter rec;
    tsl::Trap trap("Form1.PushButton6_Click");
    int yields = 0;

    EXPECT_FALSE(tsl::WriteResultsFile(trap, path, ResultsLayout::Lines,
                                       tsl::StringTable(QStringList{"a@b.cd", "e@f.gh", "i@j.kl"}),
                                       [&] {
                                           if (++yields == 3) {
                                               throw tsl::Error("Interrupted");
                                           }
                                           return true;
                                       }));

    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].line, 134);
    EXPECT_EQ(rec.reports[0].description, "Interrupted");
    EXPECT_EQ(readAll(path), "old\r\n");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"out.txt"});
}

// The window was closed while the save let it through: the save stops without a word.
TEST(ResultsFileInterrupted, ProgramEndingStopsQuietlyAndKeepsTheOldFile) {
    for (ResultsLayout layout : {ResultsLayout::Lines, ResultsLayout::CommaJoined}) {
        SCOPED_TRACE(layoutName(layout));
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        writeFile(path, "old\r\n");
        RecordingReporter rec;
        tsl::Trap trap("Form1.PushButton6_Click");
        int yields = 0;

        // The callback returns false on its second call, which stops the save with no report.
        EXPECT_FALSE(tsl::WriteResultsFile(trap, path, layout,
                                           tsl::StringTable(QStringList{"a@b.cd", "e@f.gh"}),
                                           [&] { return ++yields < 2; }));

        EXPECT_TRUE(rec.reports.empty());
        EXPECT_EQ(yields, 2);
        EXPECT_EQ(readAll(path), "old\r\n");
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"out.txt"});
    }
}

// The program ends in the middle of a save (the window was closed while it let events
// through): the process is gone before the save could finish, and the old file is whole.
TEST(ResultsFileInterruptedDeathTest, ProgramEndingMidWriteKeepsTheOldFile) {
    // Under this style the child runs the test again from the start in a new process rather than
    // carrying over the parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (ResultsLayout layout : {ResultsLayout::Lines, ResultsLayout::CommaJoined}) {
        SCOPED_TRACE(layoutName(layout));
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        writeFile(path, "old\r\n");
        QStringList many;
        // Enough rows that the exit at the 4000th yield falls in the middle of writing.
        for (int i = 0; i < 5000; ++i) {
            many << QStringLiteral("person%1@example.org").arg(i);
        }
        EXPECT_EXIT(
            {
                tsl::Trap trap("Form1.PushButton6_Click");
                int yields = 0;
                tsl::WriteResultsFile(trap, path, layout, tsl::StringTable(many), [&] {
                    // _exit ends the process without running destructors; code 7 tells this exit
                    // apart from the 0 after a finished save.
                    if (++yields == 4000) {
                        ::_exit(7);
                    }
                    return true;
                });
                ::_exit(0);
            },
            ::testing::ExitedWithCode(7), "");
        // The parent checks the file after the child has gone.
        EXPECT_EQ(readAll(path), "old\r\n");
    }
}

}  // namespace
