// These tests drive the real office suite: each starts a private suite of its own.
#include "SheetReading.h"
#include "common/ErrorReport.h"
#include "sheets/IsInstalled.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include "common/Settings.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using tsl::test::ourSuiteProcesses;
using tsl::test::readWorkbook;

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// Each test owns one suite, created under its own temporary settings, because `settings_` is
// declared first. `TearDown` destroys the suite and then checks that no suite process, leftover
// pipe socket or pipe folder of ours remains.
class RealSuite : public ::testing::Test {
protected:
    void TearDown() override {
        suite_.reset();
        EXPECT_TRUE(ourSuiteProcesses().empty()) << "a suite process outlived its owner";
        EXPECT_TRUE(tsl::test::ourLeftoverPipeSockets().isEmpty())
            << tsl::test::ourLeftoverPipeSockets().join(' ').toStdString();
        EXPECT_TRUE(tsl::test::ourPipeFolders().isEmpty())
            << tsl::test::ourPipeFolders().join(' ').toStdString();
    }
    tsl::OfficeSuite& suite() { return *suite_; }
    // Expects exactly one suite process and returns its pid, or 0 when there is none. Comparing
    // these pids across reads shows whether a suite was reused or restarted.
    pid_t onlySuiteProcess() {
        const auto pids = ourSuiteProcesses();
        EXPECT_EQ(pids.size(), 1u);
        return pids.empty() ? 0 : pids.front();
    }

    tsl::test::TempSettings settings_;
    std::unique_ptr<tsl::OfficeSuite> suite_ = tsl::createOfficeSuite();
};

// The same expectations run against each format, so an .ods and an .xlsx with the same content
// must read alike.
struct WorkbookCase {
    const char* file;
};

class ReadsWorkbook : public RealSuite, public ::testing::WithParamInterface<WorkbookCase> {};

// `endRow` and `endColumn` are zero-based, and `cells` lists the whole area from A1 row by row.
TEST_P(ReadsWorkbook, SheetsInOrderUsedAreasFromA1AndCellTexts) {
    const auto sheets = readWorkbook(suite(), fixture(GetParam().file));
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "Area");
    EXPECT_EQ(sheets[1].name, "Sparse");
    EXPECT_EQ(sheets[2].name, "Mixed");

    // Used area ending at C5: 5 rows x 3 columns from A1.
    EXPECT_EQ(sheets[0].endRow, 4);
    EXPECT_EQ(sheets[0].endColumn, 2);
    // 5 rows times 3 columns gives 15 cells, and index 14 is the last one, C5.
    ASSERT_EQ(sheets[0].cells.size(), 15u);
    EXPECT_EQ(sheets[0].cells[0], QStringLiteral("corner"));
    EXPECT_EQ(sheets[0].cells[14], QStringLiteral("Last@Corner.example"));

    // Content only in D10: still read from A1.
    EXPECT_EQ(sheets[1].endRow, 9);
    EXPECT_EQ(sheets[1].endColumn, 3);
    // Ten rows times four columns gives 40 cells. D10 is index 9*4+3 = 39, and every cell before
    // it must be empty.
    ASSERT_EQ(sheets[1].cells.size(), 40u);
    EXPECT_EQ(sheets[1].cells[39], QStringLiteral("d10@sparse.example"));
    for (int i = 0; i < 39; ++i) {
        EXPECT_TRUE(sheets[1].cells[i].isEmpty()) << i;
    }

    // Texts as the suite shows them: a line break inside a cell, a formula's text result;
    // numbers (plain or computed) hold no text.
    ASSERT_EQ(sheets[2].endRow, 1);
    // Two rows of four cells give 8 texts, at index row*4 + column. So `mixed[2]` is C1 and
    // `mixed[4]` is A2.
    ASSERT_EQ(sheets[2].endColumn, 3);
    const auto& mixed = sheets[2].cells;
    EXPECT_EQ(mixed[0], QStringLiteral("first@one.example\nsecond@two.example"));
    // B1 and D1 must give empty text.
    EXPECT_EQ(mixed[1], QString());
    EXPECT_EQ(mixed[2], QStringLiteral("made@formula.example"));
    EXPECT_EQ(mixed[3], QString());
    EXPECT_EQ(mixed[4], QStringLiteral("ann@example.com; Bob@Example.org"));
}

// `readFile` hands over only the cells whose text holds '@', each as sheet index, row, column and
// text, in reading order. `cellCount` still counts every cell of the used areas.
TEST_P(ReadsWorkbook, ReadFileHandsOverTheTextsWithAtInOrderWithTheirPlaces) {
    tsl::test::ReadRecord record;
    suite().readFile(fixture(GetParam().file), record);
    EXPECT_EQ(record.sheetNames, (QStringList{"Area", "Sparse", "Mixed"}));
    using Cell = tsl::test::ReadRecord::Cell;
    const std::vector<Cell> expected = {
        {0, 4, 2, "Last@Corner.example"},
        {1, 9, 3, "d10@sparse.example"},
        {2, 0, 0, "first@one.example\nsecond@two.example"},
        {2, 0, 2, "made@formula.example"},
        {2, 1, 0, "ann@example.com; Bob@Example.org"},
    };
    EXPECT_EQ(record.cells, expected);
    // The full used areas of the three sheets: 15 + 40 + 8 = 63 cells, the empty ones included.
    EXPECT_EQ(record.cellCount, 15 + 40 + 8);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadsWorkbook,
                         ::testing::Values(WorkbookCase{"book.ods"}, WorkbookCase{"book.xlsx"}),
                         [](const auto& testInfo) {
                             // The '.' is replaced by '_' because test names may hold only
                             // letters, digits and underscores, giving book_ods and book_xlsx.
                             return QString::fromLatin1(testInfo.param.file)
                                 .replace(QLatin1Char('.'), QLatin1Char('_'))
                                 .toStdString();
                         });

// `readBlock` takes the first row, the last row and the last column, all inclusive, and always
// starts from column A. The pieces cover rows 0–1, 2–3 and 4–4, giving 6, 6 and 3 cells, which is
// 15 in all, like the single read.
TEST_F(RealSuite, BlocksOfRowsGiveTheSameCellsAsOneRead) {
    auto manager = suite().connect();
    auto document = manager->createDesktop()->openHidden(fixture("book.ods"));
    auto sheet = document->sheet(0);
    std::vector<QString> whole;
    sheet->readBlock(0, 4, 2, whole);
    std::vector<QString> pieced;
    std::vector<QString> block;
    for (int32_t first = 0; first <= 4; first += 2) {
        sheet->readBlock(first, std::min(first + 1, 4), 2, block);
        // `block` is reused on each pass, so this size check also requires `readBlock` to replace
        // its contents rather than append to them.
        ASSERT_EQ(block.size(), static_cast<size_t>((std::min(first + 1, 4) - first + 1) * 3));
        pieced.insert(pieced.end(), block.begin(), block.end());
    }
    EXPECT_EQ(pieced, whole);
    document->close();
}

// A SHA-256 hash over the names of all entries, hidden ones included, in name order, plus the
// contents of each entry that can be opened. Any file added, removed or changed, such as a lock
// file, alters the result.
QByteArray folderFingerprint(const QString& folder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        hash.addData(name.toUtf8());
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            hash.addData(f.readAll());
        }
    }
    return hash.result();
}

// The name holds spaces, '#', '%' and letters beyond ASCII, all of which need escaping when a path
// is turned into a URL.
TEST_F(RealSuite, AwkwardFileNameLoadsAndFolderIsLeftUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mail list #1 100% Zoë ß.ods"));
    ASSERT_TRUE(QFile::copy(fixture("small.ods"), path));
    const QByteArray before = folderFingerprint(dir.path());

    auto manager = suite().connect();
    auto document = manager->createDesktop()->openHidden(path);
    // While the document is open: no lock file beside it.
    EXPECT_EQ(folderFingerprint(dir.path()), before);
    auto sheet = document->sheet(0);
    std::vector<QString> cells;
    // Reads the sheet's whole used area, which in small.ods is one cell.
    sheet->readBlock(0, sheet->GetEndRow(), sheet->GetEndColumn(), cells);
    EXPECT_EQ(cells, std::vector<QString>{QStringLiteral("Ann@Example.com")});
    document->close();
    EXPECT_EQ(folderFingerprint(dir.path()), before);
}

// A1 calls a Basic function of the workbook that writes a file beside it and gives an
// address; B1 is plain text. With macros allowed, the suite runs it on load
// (scripts/make-guarded-fixtures.py --check-macro-runs shows that); we never allow them.
TEST_F(RealSuite, WorkbookMacrosNeverRun) {
    // The fixture is copied into a folder of its own, so any marker file the macro wrote, or any
    // other change, shows in this folder's fingerprint.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cell-macro.ods"));
    ASSERT_TRUE(QFile::copy(fixture("cell-macro.ods"), path));
    const QByteArray before = folderFingerprint(dir.path());

    const auto sheets = readWorkbook(suite(), path);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].cells.size(), 2u);
    // A1 must not hold the address the macro would return, while B1's plain text reads as usual.
    EXPECT_NE(sheets[0].cells[0], QStringLiteral("macro@ran.example"));
    EXPECT_EQ(sheets[0].cells[1], QStringLiteral("plain@cell.example"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ran"))) << "the macro wrote its marker";
    EXPECT_EQ(folderFingerprint(dir.path()), before);
}

TEST_F(RealSuite, BrokenFilesFailAndTheSuiteGoesOn) {
    QTemporaryDir dir;
    QFile good(fixture("small.ods"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // The first half of a valid .ods, so the file exists but cannot load.
    const QString truncated = dir.filePath(QStringLiteral("truncated.ods"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() / 2));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.ods"));

    // A password-protected workbook gives no document at once: no prompt, no hang (a hang
    // would cost this suite its life, which the check below would see).
    for (const QString& path : {truncated, missing, fixture("encrypted.ods")}) {
        // Each path gets a fresh service manager and desktop, and each must throw `SuiteError`
        // instead of giving a document.
        auto manager = suite().connect();
        auto desktop = manager->createDesktop();
        EXPECT_THROW(desktop->openHidden(path), tsl::SuiteError) << path.toStdString();
    }
    // Taken after the failures: the following read must run on this same pid, so the failed loads
    // did not make the suite restart.
    const pid_t before = onlySuiteProcess();
    const auto sheets = readWorkbook(suite(), fixture("small.ods"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].cells.front(), QStringLiteral("Ann@Example.com"));
    // A file that fails to load is the file's fault: the same suite served the next one.
    EXPECT_EQ(onlySuiteProcess(), before);
}

// A document is opened, and then its suite process is killed while the document is still open.
TEST_F(RealSuite, KilledSuiteFailsThatCallAndTheNextFileGetsAFreshOne) {
    auto manager = suite().connect();
    auto document = manager->createDesktop()->openHidden(fixture("book.ods"));
    const pid_t first = onlySuiteProcess();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    // The next call on the dead suite must throw `SuiteError`, while closing the document must not
    // throw.
    EXPECT_THROW(document->sheet(0)->GetEndRow(), tsl::SuiteError);
    EXPECT_NO_THROW(document->close());
    // The document is dropped before the next read, which must be served by a process with a new
    // pid.
    document.reset();

    const auto sheets = readWorkbook(suite(), fixture("small.ods"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].cells.front(), QStringLiteral("Ann@Example.com"));
    EXPECT_NE(onlySuiteProcess(), first);
}

// With a 1-second load bound, SIGSTOP freezes the process, so it neither answers nor dies.
// `openHidden` must throw a `SuiteError` whose text says the suite did not answer.
TEST_F(RealSuite, HangingSuiteIsEndedAfterTheBound) {
    tsl::settings::write(QStringLiteral("LoadTimeoutSeconds"), QStringLiteral("1"));
    auto manager = suite().connect();
    auto desktop = manager->createDesktop();
    const pid_t first = onlySuiteProcess();
    ::kill(first, SIGSTOP);
    try {
        desktop->openHidden(fixture("small.ods"));
        ADD_FAILURE() << "a stopped suite answered";
    } catch (const tsl::SuiteError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("did not answer")), -1)
            << e.what();
    }
    // The next suite gets the usual bound again: a loaded machine is not a hang.
    tsl::settings::write(QStringLiteral("LoadTimeoutSeconds"), QStringLiteral("120"));
    // After the bound is set back to 120, a new pid shows the stopped process was replaced.
    // `TearDown` then checks that it was also ended.
    const auto sheets = readWorkbook(suite(), fixture("small.ods"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NE(onlySuiteProcess(), first);
}

TEST_F(RealSuite, RestartsBetweenFilesAfterTheSetNumber) {
    // With the setting at 2, files 0 and 1 share a process, and the third file starts on a fresh
    // one.
    tsl::settings::write(QStringLiteral("RestartAfterFiles"), QStringLiteral("2"));
    std::vector<pid_t> seen;
    for (int file = 0; file < 3; ++file) {
        const auto sheets = readWorkbook(suite(), fixture("small.ods"));
        ASSERT_EQ(sheets.size(), 1u);
        seen.push_back(onlySuiteProcess());
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

// The two suites run side by side as two processes. Destroying one must end only its own process.
TEST_F(RealSuite, TwoSuitesAtOnceDoNotCollide) {
    auto other = tsl::createOfficeSuite();
    const auto a = readWorkbook(suite(), fixture("small.ods"));
    const auto b = readWorkbook(*other, fixture("small.xlsx"));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(ourSuiteProcesses().size(), 2u);
    EXPECT_EQ(b[0].cells.front(), QStringLiteral("Ann@Example.com"));
    other.reset();
    EXPECT_EQ(ourSuiteProcesses().size(), 1u);
}

TEST_F(RealSuite, CheckPassesWithTheInstalledSuite) {
    EXPECT_TRUE(tsl::CheckOfficeSuite(suite()));
}

// The bogus program path is set before the suite is created, and cleared before the final check,
// so later tests get the normal path. The failed check must leave no suite process behind.
TEST(SuiteCheck, FailsQuietlyWithABogusSuitePath) {
    tsl::test::TempSettings settings;
    ::setenv("TESSALOOM_SOFFICE", "/nonexistent/soffice.bin", 1);
    auto suite = tsl::createOfficeSuite();
    EXPECT_FALSE(tsl::CheckOfficeSuite(*suite));
    ::unsetenv("TESSALOOM_SOFFICE");
    EXPECT_TRUE(ourSuiteProcesses().empty());
}

// The whole text, CRLF line breaks included, must match exactly, with the support address placed
// inside it.
TEST(SuiteCheck, MissingMessageIsExact) {
    EXPECT_EQ(tsl::officeSuiteMissingMessage(),
              QStringLiteral("Error -214878392\r\n\r\nLibreOffice is required to run this "
                             "software. It is not installed on this computer.\r\n\r\nPlease "
                             "email a screenshot of this error message to ") +
                  tsl::supportAddress() + QStringLiteral(" if you have any questions."));
}

}  // namespace
