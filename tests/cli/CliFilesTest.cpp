// tessaloom-extract over real workbooks through the real suite.
#include "cli/Command.h"
#include "sheets/IsInstalled.h"
#include "support/FixtureAddresses.h"
#include "support/QtPrinters.h"
#include "support/SuiteProcesses.h"
#include "support/TempTree.h"

#include "ToolProcess.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tsl::test::fixture;
using tsl::test::Outcome;
using tsl::test::runTool;

// Copies a fixture into the temporary folder under a new name and returns the new path.
// EXPECT_TRUE is used, not ASSERT_TRUE, because gtest's ASSERT macros only work in functions
// returning void. A failed copy records a failure but still returns the path, so the run would
// then report that file as missing.
QString copyTo(const QTemporaryDir& dir, const char* fixtureName, const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(fixture(fixtureName), path));
    return path;
}

// Six inputs, in this order: the oddly named copy, the cut-off xlsx, book.ods, a path never
// created, a text file, and book.xlsx. Positions 2, 4 and 5 must fail, and the others must still
// give their addresses.
TEST(CliFiles, AddressesInFileOrderAndEachFailingFileReportedOnce) {
    QTemporaryDir dir;
    // A name with spaces, '#', '%' and non-ASCII letters must be read like any other path.
    const QString awkward = copyTo(dir, "small.ods", QStringLiteral("Mail list #2 50% Ærø.ods"));
    const QString truncated = dir.filePath(QStringLiteral("truncated.xlsx"));
    {
        // Keeps only the first 1500 bytes of a real xlsx, so the file starts like a workbook but
        // cannot be read. The closing brace closes both files, so the bytes are on disk before the
        // run starts.
        QFile in(fixture("book.xlsx"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.readAll().left(1500));
    }
    // Never created, so it stands for a path that does not exist.
    const QString missing = dir.filePath(QStringLiteral("missing.ods"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile out(notes);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("plain text, not a workbook\n");
    }

    const Outcome r =
        runTool({awkward, truncated, fixture("book.ods"), missing, notes, fixture("book.xlsx")});
    // Status 1 means the run went through every file but at least one failed. It differs from 0,
    // when every file was read, and 3, when no file was read.
    EXPECT_EQ(r.exitCode, 1);

    // The cell texts in reading order, through the scanner: what the run must give.
    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    // The failures must leave standard output exactly as if only the readable files had been
    // given, with one address per line and a final newline.
    EXPECT_EQ(QString::fromUtf8(r.out), expected.join('\n') + '\n');

    // Trimming drops the final newline first. Otherwise split would add an empty last element and
    // the count would be one too high.
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    // One line per failing file, in run order.
    const QStringList failing{truncated, missing, notes};
    // ASSERT, not EXPECT, so the loop below never indexes past the end of lines.
    ASSERT_EQ(lines.size(), failing.size()) << r.err.toStdString();
    // "tessaloom-extract: PATH: reason", in words, nothing of the window's error report.
    for (int i = 0; i < failing.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        EXPECT_TRUE(line.startsWith("tessaloom-extract: " + failing[i] + ": "))
            << line.toStdString();
        // The reason must be more than 10 characters longer than the prefix, so the message is
        // words rather than a bare code or nothing.
        EXPECT_GT(line.size(), QString("tessaloom-extract: " + failing[i] + ": ").size() + 10);
        EXPECT_FALSE(line.contains(QStringLiteral("Form1"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral(" at line "))) << line.toStdString();
    }
}

TEST(CliFiles, SparseFileLargerThanTheMemoryBoundFailsAtOnceWithNothingWritten) {
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.ods"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 6 << 30 is 6442450944 bytes, which is 6 × 1024 MB = 6144 MB, the number the message
        // below must show.
        ASSERT_TRUE(f.resize(qint64{6} << 30));  // 6 GB, nothing on disk
    }
    // The child gets a copy of this process's environment, so this is the same cache folder it
    // sees. It is searched at the end for a leftover copy of the huge file.
    const QString profiles =
        qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Brovantis/Tessaloom");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir config;
    // A fresh config folder, so the 1024 MB limit comes only from the settings file written below
    // and not from the user's own settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QDir(config.path()).mkpath(QStringLiteral("Brovantis"));
    {
        QFile ini(config.filePath(QStringLiteral("Brovantis/Brovantis.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Tessaloom]\nSuiteMemoryLimitMB=1024\n");
    }
    // small.ods follows the huge file, to show the oversized file is refused on its own and the
    // run goes on.
    const Outcome r = runTool({huge, fixture("small.ods")}, {}, env);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("huge.ods")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("6144 MB, more than LibreOffice may use (1024 MB"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Ann@Example.com")) << r.out.toStdString();
    // No copy of it stays in any profile.
    QDirIterator it(profiles, {QStringLiteral("huge.ods")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // gtest evaluates the streamed message only when the check fails, so next() is called only
    // when a match exists, and it names the leftover file. A cache folder that does not exist
    // yields no entries and passes.
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}

// The encrypted file sits between the two good files of the first test. Output must be the same as
// there, and standard error must hold exactly one line.
TEST(CliFiles, PasswordProtectedWorkbookIsOneFailureAmongGoodOnes) {
    const Outcome r =
        runTool({fixture("small.ods"), fixture("encrypted.ods"), fixture("book.xlsx")});
    EXPECT_EQ(r.exitCode, 1);

    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(QString::fromUtf8(r.out), expected.join('\n') + '\n');

    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    const QString line = QString::fromUtf8(lines[0]);
    EXPECT_TRUE(line.startsWith("tessaloom-extract: " + fixture("encrypted.ods") + ": "))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("password"), Qt::CaseInsensitive))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Form1"))) << line.toStdString();
}

// Four encrypted inputs in different formats must each give the very same sentence. Standard error
// is compared as a whole list, so their order matters and no extra line is allowed.
TEST(CliFiles, AnEncryptedWorkbookIsProtectedByAPasswordWhateverItsFormat) {
    const QStringList locked{fixture("encrypted.ods"), fixture("encrypted.xlsx"),
                             fixture("encrypted.xls"), fixture("encrypted-unknown.xls")};
    const Outcome r = runTool(locked + QStringList{fixture("small.ods")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Ann@Example.com\n");
    QStringList expected;
    for (const QString& path : locked) {
        expected << "tessaloom-extract: " + path + ": The file is protected by a password.";
    }
    EXPECT_EQ(QString::fromUtf8(r.err.trimmed()).split('\n'), expected);
}

// A no-break space and the other Unicode spaces end an address like a space.
TEST(CliFiles, UnicodeSpacesSeparateAddresses) {
    // The same six addresses, in the same order, are expected from both the ods and the xlsx
    // fixture.
    for (const char* file : {"spaces.ods", "spaces.xlsx"}) {
        const Outcome r = runTool({fixture(file)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out,
                  "nobody@nowhere.uk\nanna@example.dk\nideo@example.jp\nnarrow@example.org\n"
                  "wide@example.org\nplain@example.com\n")
            << file;
    }
}

// Two files and one line of output, with status 0 and an empty standard error. Success means every
// file was read and nothing was reported.
TEST(CliFiles, CommaLineAndSuccessWhenEveryFileWasRead) {
    const Outcome r = runTool({"--comma", fixture("small.xlsx"), fixture("small.ods")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Ann@Example.com\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// A suite path given through the environment that does not exist must stop the run before any file
// is read. That gives status 3, nothing on standard output, and exactly one newline on standard
// error.
TEST(CliFiles, NamedSuiteThatIsNotThereExitsWithThreeAndNamesIt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESSALOOM_SOFFICE", "/nonexistent/program/soffice.bin");
    const Outcome r = runTool({fixture("small.ods")}, {}, env);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("tessaloom-extract: "));
    EXPECT_TRUE(
        r.err.contains("The environment variable TESSALOOM_SOFFICE names "
                       "/nonexistent/program/soffice.bin, which does not exist"))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
}

// places.ods: sheets named so that they need quoting or are not ASCII, columns past Z, two
// addresses in one cell, and Mia met again as mia on a later sheet.
QByteArray expectedPlacesCsv(const QString& placesPath) {
    // CSV quoting: each quote is doubled and the whole field is wrapped in quotes. For example,
    // a"b becomes "a""b". The book.ods path goes in unquoted, so it must hold no comma, quote or
    // line break.
    QString quoted = placesPath;
    quoted.replace("\"", "\"\"");
    const QByteArray p = ("\"" + quoted + "\"").toUtf8();
    const QByteArray b = fixture("book.ods").toUtf8();
    // The expected text has a header, CRLF line ends, one-based file and sheet numbers, and column
    // numbers from the letters. Examples: Z is 26, AA is 26 + 1 = 27, AZ is 26 + 26 = 52, BA is 2
    // × 26 + 1 = 53. Both addresses in D4 are listed, in the order they appear in the cell.
    return "address,file,path,sheet,sheet_name,cell,row,column,where\r\n"
           "zoe@example.com,1," +
           p +
           ",1,\"Q1, \"\"draft\"\"\",B2,2,2,cell\r\n"
           "a1@example.org,1," +
           p +
           ",1,\"Q1, \"\"draft\"\"\",D4,4,4,cell\r\n"
           "b1@example.org,1," +
           p +
           ",1,\"Q1, \"\"draft\"\"\",D4,4,4,cell\r\n"
           "Mia@Example.net,1," +
           p +
           ",2,Kontakte \xc3\x86r\xc3\xb8,A1,1,1,cell\r\n"
           "z@example.net,1," +
           p +
           ",2,Kontakte \xc3\x86r\xc3\xb8,Z1,1,26,cell\r\n"
           "aa@example.com,1," +
           p +
           ",3,Wide,AA1,1,27,cell\r\n"
           "az@example.com,1," +
           p +
           ",3,Wide,AZ2,2,52,cell\r\n"
           "ba@example.com,1," +
           p +
           ",3,Wide,BA7,7,53,cell\r\n"
           "Last@Corner.example,2," +
           b +
           ",1,Area,C5,5,3,cell\r\n"
           "d10@sparse.example,2," +
           b +
           ",2,Sparse,D10,10,4,cell\r\n"
           "first@one.example,2," +
           b +
           ",3,Mixed,A1,1,1,cell\r\n"
           "second@two.example,2," +
           b +
           ",3,Mixed,A1,1,1,cell\r\n"
           "made@formula.example,2," +
           b +
           ",3,Mixed,C1,1,3,cell\r\n"
           "ann@example.com,2," +
           b +
           ",3,Mixed,A2,2,1,cell\r\n"
           "Bob@Example.org,2," +
           b + ",3,Mixed,A2,2,1,cell\r\n";
}

TEST(CliFiles, CsvAndJsonlTellWhereEachAddressWasFirstFound) {
    QTemporaryDir dir;
    // The quote and comma in the name force the path column to be quoted in the CSV.
    const QString places = copyTo(dir, "places.ods", QStringLiteral("Mail \"list\", Ærø.ods"));
    const QStringList files{places, fixture("book.ods")};

    const Outcome csv = runTool(QStringList{"--format", "csv"} + files);
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QByteArray expected = expectedPlacesCsv(places);
    EXPECT_EQ(csv.out, expected);

    // jsonl: the same records, field by field.
    const Outcome jsonl = runTool(QStringList{"--format", "jsonl"} + files);
    EXPECT_EQ(jsonl.exitCode, 0) << jsonl.err.toStdString();
    // Splitting CRLF text on '\n' leaves a '\r' on each element and an empty last element. Here
    // that is the header, 15 records and the empty element, 17 in all, against 15 JSON lines plus
    // the empty element, 16.
    const QList<QByteArray> csvLines = expected.split('\n');
    const QList<QByteArray> jsonLines = jsonl.out.split('\n');
    ASSERT_EQ(jsonLines.size(), csvLines.size() - 1);  // no header
    // The condition i + 1 < size skips the empty element after the final newline.
    for (qsizetype i = 0; i + 1 < jsonLines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(jsonLines[i]).object();
        // Puts the object's fields back together as a comma line, in the CSV column order, so the
        // two formats can be compared as text.
        const QString row = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                                .arg(o.value("address").toString())
                                .arg(o.value("file").toInt())
                                .arg(o.value("path").toString())
                                .arg(o.value("sheet").toInt())
                                .arg(o.value("sheet_name").toString())
                                .arg(o.value("cell").toString())
                                .arg(o.value("row").toInt())
                                .arg(o.value("column").toInt())
                                .arg(o.value("where").toString());
        // The csv line without its quoting, for comparison.
        QString plain = QString::fromUtf8(csvLines[i + 1]).trimmed();
        // "" first becomes a placeholder byte so that lone quotes can be removed, and is then put
        // back as one quote. For example, "Q1, ""draft""" becomes Q1, "draft".
        plain.replace("\"\"", "\x01").remove('"').replace("\x01", "\"");
        EXPECT_EQ(row, plain);
    }

    // lines: the same addresses in the same order.
    const Outcome lines = runTool(files);
    QStringList fromCsv;
    // Starting at 1 skips the header, and i + 1 < size skips the empty last element. The text
    // before the first comma is the address, which holds no comma.
    for (qsizetype i = 1; i + 1 < csvLines.size(); ++i) {
        fromCsv << QString::fromUtf8(csvLines[i].left(csvLines[i].indexOf(',')));
    }
    EXPECT_EQ(QString::fromUtf8(lines.out), fromCsv.join('\n') + '\n');
}

TEST(CliFiles, FoldersAndListsMakeOneListWithItsPositions) {
    tsl::test::TempTree tree;
    tree.folder("in/sub");
    tree.folder("in/other");
    ASSERT_TRUE(QFile::copy(fixture("places.ods"), tree.path("in/places.ods")));
    ASSERT_TRUE(QFile::copy(fixture("book.xlsx"), tree.path("in/sub/book.xlsx")));
    // Files whose names start with '~' or '.', and one ending in .txt, must not be counted. The
    // stats below give four files in all.
    ASSERT_TRUE(QFile::copy(fixture("small.ods"), tree.path("in/sub/~small.ods")));
    ASSERT_TRUE(QFile::copy(fixture("small.ods"), tree.path("in/other/.small.ods")));
    ASSERT_TRUE(QFile::copy(fixture("book.ods"), tree.path("in/other/book.ods.txt")));

    // Standard input gives two NUL-separated entries: gone.ods, never created, and small.ods.
    // "XLSX" in capitals must still match book.xlsx.
    const Outcome r = runTool({"--format", "jsonl", "--ext", "ods", "--ext", "XLSX", "--stats",
                               "--null", "--files-from", "-", tree.path("in")},
                              (tree.path("gone.ods") + '\0' + fixture("small.ods")).toUtf8());
    // Status 1 because gone.ods fails.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    QList<std::pair<int, QString>> seen;  // file position and path of each record
    for (const QByteArray& line : r.out.split('\n')) {
        if (!line.isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            seen.append({o.value("file").toInt(), o.value("path").toString()});
        }
    }
    ASSERT_FALSE(seen.isEmpty());
    // places.ods (1), book.xlsx one level down (2), gone.ods fails (3), small.ods (4) whose
    // one address book.xlsx already gave.
    EXPECT_EQ(seen.front(), std::make_pair(1, tree.path("in/places.ods")));
    // The last record comes from file 2. small.ods at position 4 adds nothing, because its address
    // is not new.
    EXPECT_EQ(seen.back(), std::make_pair(2, tree.path("in/sub/book.xlsx")));

    const QString err = QString::fromUtf8(r.err);
    // The folder's two files take positions 1 and 2, and the list's entries take 3 and 4.
    EXPECT_TRUE(err.contains("1/4 " + tree.path("in/places.ods") + ": sheets 3, "))
        << r.err.toStdString();
    EXPECT_TRUE(err.contains("3/4 " + tree.path("gone.ods") + ": failed, ")) << r.err.toStdString();
    EXPECT_TRUE(err.contains("4/4 " + fixture("small.ods") + ": sheets 1, cells 1, found 1, new 0"))
        << r.err.toStdString();
    // The leading newline makes "total:" begin its own line. Seven sheets is 3 from places.ods
    // plus 1 from small.ods, with none from the failed gone.ods, leaving 3 for book.xlsx.
    EXPECT_TRUE(err.contains("\ntotal: files 4, failed 1, sheets 7, ")) << r.err.toStdString();
}

TEST(CliFiles, ProgressLineOnlyOnATerminal) {
    const tsl::test::TerminalOutcome r =
        tsl::test::runToolOnTerminal({fixture("small.ods"), fixture("book.ods")});
    EXPECT_EQ(r.status, 0) << r.terminal.toStdString();
    // "\r\033[K" is a carriage return followed by an erase to the end of the line, so each update
    // redraws the same terminal line. Before any file has been read, the line shows 0 of 2.
    EXPECT_TRUE(r.terminal.contains("\r\033[K0 of 2 files, 0 addresses"))
        << r.terminal.toStdString();
    EXPECT_TRUE(r.terminal.contains("1 of 2 files, 1 addresses")) << r.terminal.toStdString();
    // Two files are too few to estimate from.
    EXPECT_FALSE(r.terminal.contains("about")) << r.terminal.toStdString();
    EXPECT_TRUE(r.terminal.contains("2 of 2 files, 7 addresses")) << r.terminal.toStdString();
    // The progress line must end erased, so nothing of it stays on screen after the run.
    EXPECT_TRUE(r.terminal.endsWith("\r\033[K")) << r.terminal.toStdString();  // erased at the end
    EXPECT_EQ(r.out.count('\n'), 7);
}

// Standard output into a pipe (| head, | less) whose reader writes to the same terminal: no
// progress line to mix into what it shows. On the same terminal: erased before each result.
TEST(CliFiles, ProgressNeverMixesIntoResults) {
    const QStringList files{fixture("small.ods"), fixture("book.ods")};
    const tsl::test::TerminalOutcome piped =
        tsl::test::runToolOnTerminal(files, tsl::test::TerminalStdout::Pipe);
    EXPECT_EQ(piped.status, 0) << piped.terminal.toStdString();
    // With standard output going to a pipe, the terminal gets no bytes at all unless --progress is
    // given.
    EXPECT_TRUE(piped.terminal.isEmpty()) << piped.terminal.toStdString();
    EXPECT_EQ(piped.out.count('\n'), 7);

    const tsl::test::TerminalOutcome forced = tsl::test::runToolOnTerminal(
        QStringList{"--progress"} + files, tsl::test::TerminalStdout::Pipe);
    EXPECT_TRUE(forced.terminal.contains("2 of 2 files, 7 addresses"))
        << forced.terminal.toStdString();

    const tsl::test::TerminalOutcome same =
        tsl::test::runToolOnTerminal(files, tsl::test::TerminalStdout::SameTerminal);
    EXPECT_EQ(same.status, 0);
    QByteArray shown = same.terminal;
    // The terminal turns each "\n" into "\r\n", so the pairs are folded back before the text is
    // split into lines.
    shown.replace("\r\n", "\n");
    const QList<QByteArray> lines = shown.split('\n');
    int results = 0;
    for (const QByteArray& line : lines) {
        if (line.contains('@')) {
            ++results;
            // What the line shows after its last erase is the address alone.
            const qsizetype erased = line.lastIndexOf("\033[K");
            // The 3 skips the three bytes ESC, '[' and 'K'. A line with no erase is shown as it
            // stands.
            const QByteArray visible = erased < 0 ? line : line.mid(erased + 3);
            EXPECT_TRUE(visible.contains('@')) << line.toStdString();
            EXPECT_FALSE(visible.contains("files,")) << line.toStdString();
        }
    }
    // Each of the 7 addresses must appear as a result line on the shared terminal.
    EXPECT_EQ(results, 7) << same.terminal.toStdString();
}

// head -1: the reader goes away; the run ends quietly with 141 and its suites end with it.
TEST(CliFiles, AClosedPipeEndsTheRunQuietlyAndTheSuitesWithIt) {
    const tsl::test::RawOutcome r = tsl::test::runToolWithStdout(
        {fixture("small.ods"), fixture("book.ods")}, tsl::test::Stdout::BrokenPipe);
    // 141 is 128 + 13, the shell's status for a process ended by SIGPIPE. Standard error must stay
    // empty, and no suite process, pipe socket or pipe folder of this run may be left behind.
    EXPECT_EQ(r.status, 141) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses(r.pid).empty());
    EXPECT_TRUE(tsl::test::ourLeftoverPipeSockets(r.pid).isEmpty());
    EXPECT_TRUE(tsl::test::ourPipeFolders(r.pid).isEmpty());
}

// Without --ext a folder gives every kind the suite opens as a spreadsheet, each read.
TEST(CliFiles, AFolderGivesEverySpreadsheetKind) {
    tsl::test::TempTree tree;
    // Each file holds one address in its own format. notes.txt also holds an address, which must
    // not appear.
    tree.file("d/a.csv", "name,mail\nAnn,csv@example.com\n");
    tree.file("d/b.tsv", "name\tmail\nBo\ttsv@example.com\n");
    tree.file("d/c.slk", "ID;PTESSALOOM\nC;Y1;X1;K\"slk@example.com\"\nE\n");
    tree.file("d/d.dif",
              "TABLE\n0,1\n\"\"\nVECTORS\n0,1\n\"\"\nTUPLES\n0,1\n\"\"\nDATA\n0,0\n\"\"\n"
              "-1,0\nBOT\n1,0\n\"dif@example.com\"\n-1,0\nEOD\n");
    tree.file("d/notes.txt", "txt@example.com\n");
    ASSERT_TRUE(QFile::copy(fixture("small.xlsx"), tree.path("d/e.xlsx")));
    const Outcome r = runTool({tree.path("d")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The xlsx part of the expected output comes from a separate run of the same fixture. Names a
    // to e fix the order of the expected lines.
    const QByteArray small = runTool({fixture("small.xlsx")}).out;
    EXPECT_EQ(r.out,
              "csv@example.com\ntsv@example.com\nslk@example.com\ndif@example.com\n" + small);
}

TEST(CliFiles, AFailedWriteEndsTheRunWithStatusFour) {
    const tsl::test::RawOutcome r = tsl::test::runToolWithStdout(
        {"--format", "csv", fixture("small.ods"), fixture("book.ods")}, tsl::test::Stdout::DevFull);
    EXPECT_EQ(r.status, 4) << r.err.toStdString();
    EXPECT_EQ(r.err,
              "tessaloom-extract: cannot write to standard output: No space left on device\n");
}

}  // namespace

// Limits of the session below what LibreOffice needs: one line that names the limit, status 3,
// and nothing left behind (it used to abort with an uncaught exception and leave a socket).
TEST(CliFiles, SessionLimitsTooLowForTheSuiteEndWithOneMessage) {
    // limit is the argument passed to ulimit, and says is the text the one-line message must
    // contain.
    struct Case {
        const char* limit;
        const char* says;
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory alone needs more address space than this limit gives.
    constexpr bool kAddressSpaceCanBeLimited = false;
#else
    constexpr bool kAddressSpaceCanBeLimited = true;
#endif
    // 300000 kB is about 293 MB of address space, and the other case allows 40 open files.
    for (const Case& c : {Case{"-v 300000", "300000 kB of address space (ulimit -v)"},
                          Case{"-n 40", "40 open files (ulimit -n)"}}) {
        // c.limit[1] is the letter after '-', so this skips only the address-space case in
        // sanitizer builds.
        if (!kAddressSpaceCanBeLimited && c.limit[1] == 'v') {
            continue;
        }
        QProcess p;
        p.setProgram(QStringLiteral("/bin/sh"));
        // The shell sets the limit and then execs the tool, with the tool path as $0 and the
        // fixture as $1. The limit therefore applies to the tool, and the exit status seen is the
        // tool's own.
        p.setArguments(
            {QStringLiteral("-c"),
             QStringLiteral("ulimit %1 && exec \"$0\" \"$@\"").arg(QLatin1String(c.limit)),
             tsl::test::toolPath(), fixture("small.ods")});
        p.start();
        // A bound of 120000 ms, two minutes, for each case.
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // A normal exit with status 3 shows the limit was reported and the run ended, rather than
        // crashing.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.limit << ": " << err.toStdString();
        EXPECT_EQ(p.exitCode(), 3) << c.limit << ": " << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.says))) << err.toStdString();
    }
    // Checked once both cases have run.
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}
