// Reading by our reader inside the suite against reading call by call from here: the same
// sheets, texts and places, the same guards, the same failures. Real suite throughout.
#ifdef TESSALOOM_HAVE_UNO
#include "SheetReading.h"
#include "common/Paths.h"
#include "sheets/bridge/SuiteComponent.h"
#include "sheets/bridge/UnoSuite.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include "common/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

namespace {

using tsl::uno::Reading;
using tsl::uno::UnoSuite;
using Cell = tsl::test::ReadRecord::Cell;

// If TESSALOOM_TEST_DATA is unset, the path starts at "/sheets/".
QString fixture(const QString& name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") + name;
}

// Names the way of reading in failure messages, so a mismatch shows which of the two suites gave
// it.
QString ways(Reading reading) {
    return reading == Reading::InSuite ? QStringLiteral("in the suite")
                                       : QStringLiteral("from here");
}

// record keeps whatever readFile handed over before it returned or threw, so cells given before a
// failure can still be compared. failedLine is set only when a ReadFailure was caught; empty means
// the read finished.
struct Outcome {
    tsl::test::ReadRecord record;
    std::optional<int> failedLine;
    QString failure;
};

// Only ReadFailure is caught; any other exception reaches gtest and fails the test.
Outcome readWith(UnoSuite& suite, const QString& path) {
    Outcome outcome;
    try {
        suite.readFile(path, outcome.record);
    } catch (const tsl::ReadFailure& e) {
        outcome.failedLine = e.line();
        outcome.failure = QString::fromUtf8(e.what());
    }
    return outcome;
}

// A flat workbook written here: rows of (text, text) pairs from make(row, column).
template <class Make>
QString writeFlatWorkbook(const QString& path, int rows, Make make) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // One flat ODF document holding a single table named "Many". The text from make is pasted in
    // without XML escaping, so callers must give text free of markup characters.
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"Many\">\n");
    // Each row gets exactly two string cells (columns 0 and 1), so rows=40000 gives 80000 cells.
    for (int r = 0; r < rows; ++r) {
        QByteArray row = "<table:table-row>";
        for (int c = 0; c < 2; ++c) {
            row += "<table:table-cell office:value-type=\"string\"><text:p>" + make(r, c).toUtf8() +
                   "</text:p></table:table-cell>";
        }
        file.write(row + "</table:table-row>\n");
    }
    file.write("</table:table></office:spreadsheet></office:body></office:document>\n");
    return path;
}

// One suite of each kind for the whole table: starting suites is the slow part.
class BothWays : public ::testing::Test {
protected:
    // The settings are made before either suite, so both start under the temporary settings. Heap
    // pointers let the suites live across every test of the fixture and be destroyed in a chosen
    // order.
    static void SetUpTestSuite() {
        settings_ = new tsl::test::TempSettings;
        inSuite_ = new UnoSuite(Reading::InSuite);
        fromHere_ = new UnoSuite(Reading::FromHere);
    }
    // The suites go before the settings. The checks after them require that destroying a UnoSuite
    // leaves no suite process, leftover pipe socket or pipe folder behind.
    static void TearDownTestSuite() {
        delete inSuite_;
        delete fromHere_;
        delete settings_;
        EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
        EXPECT_TRUE(tsl::test::ourLeftoverPipeSockets().isEmpty());
        EXPECT_TRUE(tsl::test::ourPipeFolders().isEmpty());
    }
    static UnoSuite& suite(Reading reading) {
        return reading == Reading::InSuite ? *inSuite_ : *fromHere_;
    }

    // Both ways, and checks that the suite's own reader did read it.
    static std::pair<Outcome, Outcome> readBoth(const QString& path) {
        // lastReadInSuite is checked right after each read; if the in-suite instance quietly read
        // from here, the comparison below would compare one way with itself and prove nothing.
        Outcome in = readWith(*inSuite_, path);
        EXPECT_TRUE(inSuite_->lastReadInSuite()) << path.toStdString();
        Outcome here = readWith(*fromHere_, path);
        EXPECT_FALSE(fromHere_->lastReadInSuite());
        return {std::move(in), std::move(here)};
    }

    static inline tsl::test::TempSettings* settings_ = nullptr;
    static inline UnoSuite* inSuite_ = nullptr;
    static inline UnoSuite* fromHere_ = nullptr;
};

// Sheet names, handed-over cells and cell counts must all match. Of a failure, only its line must
// match; both texts are printed for context.
void expectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.record.sheetNames, b.record.sheetNames);
    EXPECT_EQ(a.record.cells, b.record.cells);
    EXPECT_EQ(a.record.cellCount, b.record.cellCount);
    EXPECT_EQ(a.failedLine, b.failedLine)
        << a.failure.toStdString() << " / " << b.failure.toStdString();
}

// The parameter is a fixture file name under the sheets folder.
class SameWorkbook : public BothWays, public ::testing::WithParamInterface<const char*> {};

TEST_P(SameWorkbook, GivesTheSameSheetsTextsPlacesAndCounts) {
    const auto [in, here] = readBoth(fixture(QString::fromUtf8(GetParam())));
    EXPECT_FALSE(in.failedLine) << in.failure.toStdString();
    // Without this, two empty records from a file that gave nothing would still pass as the same.
    EXPECT_FALSE(in.record.cells.empty());
    expectSame(in, here);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SameWorkbook,
                         ::testing::Values("book.ods", "book.xlsx", "small.ods", "small.xlsx",
                                           "displayed.ods", "displayed.xlsx"),
                         [](const auto& testInfo) {
                             // For example, "book.ods" becomes "book_ods", because gtest names
                             // allow only letters, digits and underscores.
                             return QString::fromUtf8(testInfo.param)
                                 .replace(QLatin1Char('.'), QLatin1Char('_'))
                                 .replace(QLatin1Char('-'), QLatin1Char('_'))
                                 .toStdString();
                         });

// Cells whose number format adds text are read as the suite shows them.
TEST_F(BothWays, CellsAreReadAsDisplayed) {
    // Each text is the cell as shown, with its number format's literal text included, at a
    // zero-based sheet, row and column.
    const std::vector<Cell> expected = {
        {0, 0, 0, "num5@example.com"},      {0, 0, 1, "plain@example.com"},
        {0, 1, 0, "fnum2@example.org"},     {0, 2, 0, "text@example.net"},
        {0, 3, 0, "shown@display.example"},
    };
    for (const char* file : {"displayed.ods", "displayed.xlsx"}) {
        for (Reading reading : {Reading::InSuite, Reading::FromHere}) {
            const Outcome outcome = readWith(suite(reading), fixture(QString::fromUtf8(file)));
            EXPECT_FALSE(outcome.failedLine) << outcome.failure.toStdString();
            EXPECT_EQ(outcome.record.cells, expected) << file << " " << ways(reading).toStdString();
            // cellCount counts every cell of the used area A1:B4, 4 rows × 2 columns = 8, while
            // cells holds only the five texts handed over.
            EXPECT_EQ(outcome.record.cellCount, 4 * 2) << file;  // A1:B4
        }
    }
}

// Only the texts holding "@" are expected, at rows 1 and 2 of column 1. The quoted "x, y" stays
// one field, so bob's cell lands in column 1, and the semicolon is not taken as a separator.
TEST_F(BothWays, CommaSeparatedTextIsReadInTheSuiteToo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("name,mail\nAnn,ann@example.com\n\"x, y\",bob@example.org;carl@example.net\n");
    csv.close();
    const auto [in, here] = readBoth(path);
    const std::vector<Cell> expected = {{0, 1, 1, "ann@example.com"},
                                        {0, 2, 1, "bob@example.org;carl@example.net"}};
    EXPECT_EQ(in.record.cells, expected);
    expectSame(in, here);
}

// More than one chunk: the texts with "@" alone are several times the chunk's byte bound.
TEST_F(BothWays, ABigSheetComesInChunksWithNothingLostOrRepeated) {
    QTemporaryDir dir;
    // 40000 rows × 2 columns = 80000 cells. The exact count rules out a lost cell or a repeated
    // one, and the last text, row 39999 column 1, shows the final chunk arrived.
    const int rows = 40000;
    const QString path =
        writeFlatWorkbook(dir.filePath(QStringLiteral("big.fods")), rows, [](int r, int c) {
            return QStringLiteral("row %1 column %2 someone.%1.%2@chunks.example and more words")
                .arg(r)
                .arg(c);
        });
    const auto [in, here] = readBoth(path);
    EXPECT_FALSE(in.failedLine) << in.failure.toStdString();
    ASSERT_EQ(in.record.cells.size(), static_cast<size_t>(rows * 2));
    EXPECT_EQ(
        in.record.cells.back().text,
        QStringLiteral("row %1 column 1 someone.%1.1@chunks.example and more words").arg(rows - 1));
    expectSame(in, here);
}

// The same text in cell after cell can give no new address: it is handed over once, while
// every cell is still counted.
TEST_F(BothWays, ATextRepeatedCellAfterCellIsHandedOverOnce) {
    QTemporaryDir dir;
    // A text over 2000 characters, repeated in 5999 of the 3000 × 2 = 6000 cells. Only the first
    // of them, at 0,0,0, and the one different cell at row 2999 column 1 are expected, while
    // cellCount still reports all 6000.
    const QString repeated =
        QStringLiteral("same@every.example ") + QString(2000, QLatin1Char('x'));
    const QString path =
        writeFlatWorkbook(dir.filePath(QStringLiteral("same.fods")), 3000, [&](int r, int c) {
            return r == 2999 && c == 1 ? QStringLiteral("last@other.example") : repeated;
        });
    const Outcome in = readWith(suite(Reading::InSuite), path);
    EXPECT_FALSE(in.failedLine) << in.failure.toStdString();
    const std::vector<Cell> expected = {{0, 0, 0, repeated}, {0, 2999, 1, "last@other.example"}};
    EXPECT_EQ(in.record.cells, expected);
    EXPECT_EQ(in.record.cellCount, 3000 * 2);
}

// line is the failure's expected line(), says is a fragment its text must contain, and before
// lists the cells handed over ahead of the failure.
struct FailureCase {
    const char* file;
    int line;
    const char* says;
    std::vector<Cell> before;  // handed over before the failure, and kept
};

class FailingFile : public BothWays, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingFile, FailsAtItsStepSayingWhatHappenedAndKeepsWhatCameBefore) {
    const FailureCase& c = GetParam();
    for (Reading reading : {Reading::InSuite, Reading::FromHere}) {
        const Outcome outcome = readWith(suite(reading), fixture(QString::fromUtf8(c.file)));
        // ASSERT stops this test at the first way that did not fail, since the checks below need a
        // failure line.
        ASSERT_TRUE(outcome.failedLine) << c.file << " " << ways(reading).toStdString();
        EXPECT_EQ(*outcome.failedLine, c.line) << c.file;
        EXPECT_TRUE(outcome.failure.contains(QString::fromUtf8(c.says)))
            << c.file << " " << ways(reading).toStdString() << ": "
            << outcome.failure.toStdString();
        EXPECT_EQ(outcome.record.cells, c.before) << c.file << " " << ways(reading).toStdString();
    }
    // The file's failure is its own: the next file reads as ever, on the same suites.
    for (Reading reading : {Reading::InSuite, Reading::FromHere}) {
        // small.ods read on the same shared suites right after the failure shows that neither
        // suite was left unusable.
        const Outcome next = readWith(suite(reading), fixture(QStringLiteral("small.ods")));
        EXPECT_FALSE(next.failedLine) << next.failure.toStdString();
        EXPECT_EQ(next.record.cells, (std::vector<Cell>{{0, 0, 0, "Ann@Example.com"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingFile,
    ::testing::Values(FailureCase{"encrypted.ods", 122, "is protected by a password", {}},
                      FailureCase{"encrypted.xlsx", 122, "is protected by a password", {}},
                      // Asked for its password; and one whose encryption the suite cannot
                      // decrypt, which it only names by its code.
                      FailureCase{"encrypted.xls", 122, "is protected by a password", {}},
                      FailureCase{"encrypted-unknown.xls", 122, "is protected by a password", {}},
                      FailureCase{"cut-off.xlsx",
                                  122,
                                  "could read the file only in part",
                                  {{0, 0, 0, "kept@first.example"}}},
                      FailureCase{"missing.ods", 122, "does not exist", {}}),
    [](const auto& testInfo) {
        return QString::fromUtf8(testInfo.param.file)
            .replace(QLatin1Char('.'), QLatin1Char('_'))
            .replace(QLatin1Char('-'), QLatin1Char('_'))
            .toStdString();
    });

// Lists every entry, hidden ones included, one name per line; comparing it before and after the
// read catches any file the macro might create, not only the .ran marker.
QByteArray folderListing(const QString& folder) {
    QByteArray listing;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        listing += name.toUtf8() + '\n';
    }
    return listing;
}

// A1 calls a Basic function of the workbook that would write a marker beside it.
TEST_F(BothWays, WorkbookMacrosNeverRunInOurReaderEither) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cell-macro.ods"));
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("cell-macro.ods")), path));
    const QByteArray before = folderListing(dir.path());
    const Outcome in = readWith(suite(Reading::InSuite), path);
    // Confirms the file really went through our reader in the suite, since that is the way this
    // test is about.
    EXPECT_TRUE(inSuite_->lastReadInSuite());
    EXPECT_FALSE(in.failedLine) << in.failure.toStdString();
    // Only B1's text is expected; nothing produced by A1's macro call is handed over.
    EXPECT_EQ(in.record.cells, (std::vector<Cell>{{0, 0, 1, "plain@cell.example"}}));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".ran"))) << "the macro wrote its marker";
    EXPECT_EQ(folderListing(dir.path()), before);
}

// The timeout is set to 1 second before the suite starts, so a stopped suite is given up on
// quickly.
TEST(InSuiteReading, AHangingSuiteFailsThatFileAndTheNextGetsAFreshOne) {
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("LoadTimeoutSeconds"), QStringLiteral("1"));
    UnoSuite suite(Reading::InSuite);
    // A first file makes our reader there, so that the next call goes to it.
    ASSERT_FALSE(readWith(suite, fixture(QStringLiteral("small.ods"))).failedLine);
    ASSERT_TRUE(suite.lastReadInSuite());
    // The read above started exactly one suite process; its pid is kept so the replacement can be
    // told apart from it.
    const auto first = tsl::test::ourSuiteProcesses();
    ASSERT_EQ(first.size(), 1u);
    ::kill(first.front(), SIGSTOP);
    // The suite process was stopped with SIGSTOP, so this read gets no answer within the 1-second
    // timeout and must fail with "did not answer".
    const Outcome hung = readWith(suite, fixture(QStringLiteral("book.ods")));
    ASSERT_TRUE(hung.failedLine);
    EXPECT_TRUE(hung.failure.contains(QStringLiteral("did not answer")))
        << hung.failure.toStdString();

    // The timeout is raised before the next read, so that starting a fresh suite is not cut short
    // by the 1-second bound.
    tsl::settings::write(QStringLiteral("LoadTimeoutSeconds"), QStringLiteral("120"));
    const Outcome next = readWith(suite, fixture(QStringLiteral("small.ods")));
    EXPECT_FALSE(next.failedLine) << next.failure.toStdString();
    EXPECT_TRUE(suite.lastReadInSuite());
    EXPECT_EQ(next.record.cells, (std::vector<Cell>{{0, 0, 0, "Ann@Example.com"}}));
    // A process list different from the first shows the next file was read by a new suite process.
    EXPECT_NE(tsl::test::ourSuiteProcesses(), first);
    suite.shutdown();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

// Without our reader beside the program the suite starts as ever and files are read from here.
TEST(InSuiteReading, WithoutOurReaderFilesAreReadFromHere) {
    tsl::test::TempSettings settings;
    // A program folder of its own, with nothing beside the program.
    QTemporaryDir folder;
    // The current program folder is saved, then replaced with an empty temporary one, so no reader
    // registration file stands beside the program.
    const QString before = tsl::programFolder();
    tsl::setProgramFolder(folder.path());
    EXPECT_FALSE(QFile::exists(tsl::uno::readerRegistrationFile()));
    UnoSuite suite(Reading::InSuite);
    const Outcome outcome = readWith(suite, fixture(QStringLiteral("book.ods")));
    // An empty string restores the default folder; the next line checks it equals the saved one.
    tsl::setProgramFolder(QString());
    EXPECT_EQ(tsl::programFolder(), before);
    EXPECT_FALSE(outcome.failedLine) << outcome.failure.toStdString();
    EXPECT_FALSE(suite.lastReadInSuite());
    // All three sheet names show book.ods was read in full, from here.
    EXPECT_EQ(outcome.record.sheetNames, (QStringList{"Area", "Sparse", "Mixed"}));
}

// Files the suite makes a sheet of only with its own spreadsheet import: by extension, with
// the separator and character set their content shows. The others fail as before.
struct KindCase {
    const char* file;
    std::vector<Cell> cells;
    // Left at 0 the file is expected to be read; otherwise it must fail with this line().
    int failedLine = 0;  // 0: read
};

class ImportedKinds : public BothWays, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ImportedKinds, AreReadWithTheSuitesOwnImport) {
    const QString path = qEnvironmentVariable("TESSALOOM_TEST_DATA") + "/kinds/" +
                         QString::fromUtf8(GetParam().file);
    // Files the import does not turn into a sheet (notes.txt) must fail the same way both ways,
    // with this exact text.
    if (GetParam().failedLine != 0) {
        // Left to the other way by our reader, which fails as before.
        for (Reading reading : {Reading::InSuite, Reading::FromHere}) {
            const Outcome outcome = readWith(suite(reading), path);
            EXPECT_EQ(outcome.failedLine, GetParam().failedLine) << ways(reading).toStdString();
            EXPECT_EQ(outcome.failure, "The file is not a spreadsheet.");
        }
        return;
    }
    const auto [in, here] = readBoth(path);
    EXPECT_FALSE(in.failedLine) << in.failure.toStdString();
    EXPECT_EQ(in.record.cells, GetParam().cells);
    expectSame(in, here);
}

// Each file shows one import rule: the separator (tab, semicolon), the character set (a byte order
// mark, Latin-1), or a format that is not delimited text at all.
const KindCase kKinds[] = {
    {"people.tsv", {{0, 1, 1, "bob@example.com"}}},
    {"semicolons.csv", {{0, 1, 1, "ann@example.com"}}},
    {"bom-utf8.csv", {{0, 1, 1, QString::fromUtf8("Jos\u00e9 <jose@example.com>")}}},
    {"latin1.csv", {{0, 1, 1, QString::fromUtf8("Ren\u00e9 <rene@example.com>")}}},
    {"table.txt", {{0, 1, 2, "zed@example.com"}}},
    {"quoted.prn", {{0, 1, 1, "jo@example.com"}}},
    {"page.html", {{0, 2, 1, "eve@example.com"}}},
    {"people.dbf", {{0, 1, 1, "dan@example.com"}, {0, 2, 1, "fay@example.com"}}},
    {"notes.txt", {}, 124},
};

INSTANTIATE_TEST_SUITE_P(Import, ImportedKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& testInfo) {
                             return QString::fromUtf8(testInfo.param.file)
                                 .replace(QLatin1Char('.'), QLatin1Char('_'))
                                 .replace(QLatin1Char('-'), QLatin1Char('_'))
                                 .toStdString();
                         });

// Each cell becomes one "sheet row column place text" line, with place as its integer value, so a
// mismatch prints as a readable line-by-line diff.
QStringList described(const std::vector<Cell>& cells) {
    QStringList out;
    for (const Cell& c : cells) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(c.sheet)
                   .arg(c.row)
                   .arg(c.column)
                   .arg(static_cast<int>(c.place))
                   .arg(c.text);
    }
    return out;
}

// Read deep, both ways give every place in reading order: per cell its text, links and note;
// after a sheet's cells its shapes, header and footer.
TEST_F(BothWays, DeepReadingGivesLinksNotesShapesHeadersAndFooters) {
    using tsl::Place;
    // Places not tied to one cell (a page shape, headers, footers) carry row and column -1; a
    // shape anchored to a cell carries its row and column, here 3,3.
    const std::vector<Cell> expected = {
        {0, 0, 0, "Plain ann@example.com"},
        {0, 0, 1, "dev@example.org", Place::Link},
        {0, 0, 2, "ask jane@example.net", Place::Note},
        {0, 1, 0, "https://example.com/form?contact=web@example.com", Place::Link},
        {0, 1, 1, "cell.two@example.com mail"},
        {0, 1, 1, "link.two@example.com", Place::Link},
        {0, 1, 1, "second note.two@example.com", Place::Note},
        // The suite gives no target for a formula's link it has not worked out: its formula,
        // with the mailto: literal given as its recipients.
        {0, 2, 0, "=HYPERLINK(\"formula@example.com\";\"Write\")", Place::Link},
        {0, -1, -1, "Page box page.box@example.com", Place::Shape},
        {0, 3, 3, "Box box@example.com", Place::Shape},
        {0, -1, -1, "Prepared by head@example.com", Place::Header},
        {0, -1, -1, "right.head@example.com", Place::Header},
        {0, -1, -1, "left.head@example.com", Place::Header},
        {0, -1, -1, "Footer foot@example.com", Place::Footer},
        {1, 0, 0, "second@example.com"},
        {1, 0, 0, "again ann@example.com", Place::Note},
        {1, -1, -1, "Prepared by head@example.com", Place::Header},
        {1, -1, -1, "right.head@example.com", Place::Header},
        {1, -1, -1, "left.head@example.com", Place::Header},
        {1, -1, -1, "Footer foot@example.com", Place::Footer},
    };
    for (Reading reading : {Reading::InSuite, Reading::FromHere}) {
        for (const char* file : {"deep.ods", "deep.xlsx"}) {
            Outcome outcome;
            // deep must be set on the record before reading; without it only cell texts come back,
            // as the plain read below shows.
            outcome.record.deep = true;
            try {
                suite(reading).readFile(fixture(QString::fromUtf8(file)), outcome.record);
            } catch (const tsl::ReadFailure& e) {
                // A failure is recorded but not fatal, so whatever arrived before it is still
                // compared.
                ADD_FAILURE() << e.what();
            }
            std::vector<Cell> got;
            for (const Cell& c : outcome.record.cells) {
                // A text just like the one before gives nothing new (our reader leaves it out),
                // nor does a note shown on its sheet as a caption shape too (xlsx).
                const bool repeated = !got.empty() && got.back().text == c.text;
                // A shape is dropped as a caption when an earlier note has the same text and row.
                const bool caption =
                    c.place == Place::Shape &&
                    std::any_of(got.begin(), got.end(), [&](const Cell& n) {
                        return n.place == Place::Note && n.text == c.text && n.row == c.row;
                    });
                if (!repeated && !caption) {
                    got.push_back(c);
                }
            }
            // Joining with a newline makes gtest print the two lists as a line diff.
            EXPECT_EQ(described(got).join(QLatin1Char(10)).toStdString(),
                      described(expected).join(QLatin1Char(10)).toStdString())
                << file << " " << ways(reading).toStdString();
        }
        // Without asking, the cell texts alone.
        Outcome plain = readWith(suite(reading), fixture("deep.ods"));
        // Without deep, only Place::Cell entries arrive: the three cell texts of the expected list
        // (A1 and B2 of the first sheet, A1 of the second).
        for (const Cell& c : plain.record.cells) {
            EXPECT_EQ(c.place, Place::Cell) << c.text.toStdString();
        }
        EXPECT_EQ(plain.record.cells.size(), 3u);
    }
}

}  // namespace
#endif
