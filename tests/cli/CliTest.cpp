// tessaloom-extract as a user runs it, where no suite is needed: usage, standard input,
// merging, listing, and what becomes of a failed write.
#include "cli/shards/ShardRecords.h"
#include "results/RecordWriter.h"
#include "support/AsNobody.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace {

// Shard k of n of a list of n files (file k), as --shard writes it: its records between the
// shard's first and last records.
QByteArray shardOf(int k, int n, const QByteArray& records) {
    // The paths are never opened; the list only feeds listDigest, so every shard built here with
    // the same n carries the same digest and a merge takes them for one set.
    QStringList list;
    for (int i = 1; i <= n; ++i) {
        list << QStringLiteral("/d/%1.ods").arg(i);
    }
    const tsl::cli::Shard shard{k, n};
    // The end record's record count is the number of '\n' in records, so each record passed in
    // must end with a newline: two jsonlRecord calls give 2. The 1 is the files read, matching the
    // single file a shard gets when n files are split n ways.
    return tsl::cli::shardStartRecord({shard, n, tsl::cli::listDigest(list)}) + records +
           tsl::cli::shardEndRecord({shard, 1, records.count('\n'), {}});
}

using tsl::test::Outcome;
using tsl::test::runTool;

// One command line with the exit status and the output fragments it must produce.
struct LineCase {
    QStringList args;
    int status;
    const char* out;  // a part of standard output ("" for none expected)
    const char* err;  // a part of standard error ("" for none expected)
};

class ArgumentLine : public ::testing::TestWithParam<LineCase> {};

// Each case gets the same standard input; only the cases reading "-" use it, and those expect its
// one address back.
TEST_P(ArgumentLine, GivesItsStatusAndMessage) {
    const LineCase& c = GetParam();
    const Outcome r = runTool(c.args, "x a@example.com y");
    EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
    // An empty expected fragment has '\0' as its first character, so this branch demands that the
    // stream stayed empty.
    if (*c.out) {
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
    } else {
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    if (*c.err) {
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    } else {
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// Status 0 for help, version and standard input, 2 for usage errors, 5 for a merge whose shard
// cannot be read. Standard input accepts only lines or comma, so jsonl with "-" is a usage error.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentLine,
    ::testing::Values(
        LineCase{{"--help"}, 0, "Usage: tessaloom-extract", ""},
        LineCase{{"-h"}, 0, "Exit status:", ""},
        LineCase{{"--version"}, 0, "tessaloom-extract 0.", ""},
        LineCase{{"-"}, 0, "a@example.com\n", ""},
        LineCase{{"--format", "comma", "-"}, 0, "a@example.com\n", ""},
        LineCase{{"--bogus", "-"}, 2, "", "tessaloom-extract: unknown option '--bogus'"},
        LineCase{{"-x"}, 2, "", "Try 'tessaloom-extract --help'"},
        LineCase{{"-", "file.ods"}, 2, "", "cannot be combined with file names"},
        LineCase{{"--format", "xml", "a.ods"}, 2, "", "unknown format 'xml'"},
        LineCase{{"--format", "jsonl", "-"}, 2, "", "use --format lines or comma"},
        LineCase{{"--shard", "3/2", "a.ods"}, 2, "", "--shard wants K/N"},
        LineCase{{"--merge"}, 2, "", "--merge needs"},
        LineCase{{"--null", "a.ods"}, 2, "", "--null needs"},
        LineCase{{"--files-from", "/nonexistent/list.txt"},
                 2,
                 "",
                 "cannot read the list /nonexistent/list.txt: No such file or directory"},
        // Unreadable, and so no shard at all: the set is not whole.
        LineCase{{"--merge", "/nonexistent/s.jsonl"},
                 5,
                 "",
                 "tessaloom-extract: /nonexistent/s.jsonl: No such file or directory\n"}));

TEST(CliStdin, PrintsEachNewAddressOnItsOwnLine) {
    const Outcome r = runTool({"-"},
                              "Ann Smith\nAnn@Example.com, b@example.org;\r\n"
                              "ann@example.com (c@example.net). j\xc3\xb6rg@example.com");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Ann@Example.com\nb@example.org\nc@example.net\n");
    EXPECT_TRUE(r.err.isEmpty());
}

// --comma puts every address on one line, ending with a newline. A lone "@" is no address, and
// finding nothing still gives status 0 with no output.
TEST(CliStdin, CommaGivesOneLineAndNothingFoundGivesNothing) {
    EXPECT_EQ(runTool({"--comma", "-"}, "a@example.com b@example.com").out,
              "a@example.com,b@example.com\n");
    const Outcome none = runTool({"-"}, "no addresses here @ all.");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
}

// 100000 copies of a 25-byte phrase make 2.5 MB, and the second address only comes out if the
// input is read to its end.
TEST(CliStdin, LargeInputIsReadWhole) {
    QByteArray big;
    for (int i = 0; i < 100000; ++i) {
        big += "filler text, more words; ";
    }
    big += "end@example.com";
    const Outcome r = runTool({"-"}, "start@example.com " + big);
    EXPECT_EQ(r.out, "start@example.com\nend@example.com\n");
}

// The folder's files come out sorted by path, then the list's lines exactly as written, with the
// repeat of c.xlsx and the missing /nowhere/x.ods left in, so nothing is checked or removed.
TEST(CliListFiles, PrintsTheWholeListOrAShardsPart) {
    tsl::test::TempTree tree;
    tree.file("d/a.ods");
    tree.file("d/sub/b.ods");
    tree.file("d/sub/deeper/c.xlsx");
    tree.file("list", tree.path("d/sub/deeper/c.xlsx").toStdString() + "\n/nowhere/x.ods\n");
    const Outcome all =
        runTool({"--list-files", tree.path("d"), "--files-from", tree.path("list")});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    // The folder gives every spreadsheet kind; the list names c.xlsx once more.
    EXPECT_EQ(QString::fromUtf8(all.out), tree.path("d/a.ods") + "\n" + tree.path("d/sub/b.ods") +
                                              "\n" + tree.path("d/sub/deeper/c.xlsx") + "\n" +
                                              tree.path("d/sub/deeper/c.xlsx") +
                                              "\n/nowhere/x.ods\n");
    // Shard 2/2 keeps positions 2, 4, … of the three files found (a.ods, b.ods, c.xlsx), which
    // leaves only b.ods. --ext can be repeated, and --null ends each entry with '\0' instead of
    // '\n'.
    const Outcome second = runTool({"--list-files", "--null", "--shard", "2/2", "--ext", "xlsx",
                                    "--ext", "ods", tree.path("d")});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, (tree.path("d/sub/b.ods") + '\0').toUtf8());
}

// A run that finds nothing to read says so and fails, so that a script does not take it for
// success; "--ext .ods" is "--ext ods".
TEST(CliListFiles, NothingToReadIsAFailureAndTheExtensionsDotIsOptional) {
    tsl::test::TempTree tree;
    tree.folder("empty");
    tree.file("d/a.ods");
    tree.file("d/b.xlsx");
    // An empty folder, a folder with no csv files, and a shard of a set that is already empty all
    // end the same way.
    for (const QStringList& args :
         {QStringList{tree.path("empty")}, QStringList{"--ext", "csv", tree.path("d")},
          QStringList{"--shard", "2/3", "--ext", "csv", tree.path("d")}}) {
        const Outcome r = runTool(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, "tessaloom-extract: no files to read\n");
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The leading dot is dropped, so ".ods" matches a.ods and leaves out b.xlsx.
    const Outcome dotted = runTool({"--list-files", "--ext", ".ods", tree.path("d")});
    EXPECT_EQ(dotted.exitCode, 0) << dotted.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(dotted.out), tree.path("d/a.ods") + "\n");
    EXPECT_TRUE(dotted.err.isEmpty()) << dotted.err.toStdString();
}

// A folder that cannot be entered: "PATH: Permission denied" and status 1, the rest listed.
TEST(CliListFiles, AFolderThatCannotBeEnteredIsReportedAndFailsTheRun) {
    tsl::test::TempTree tree;
    tree.file("d/a.ods");
    tree.file("d/locked/b.ods");
    tree.file("d/z.ods");
    // Mode 0000 only stops a user who is not root, so under root the listing is run as nobody.
    tree.mode("d/locked", 0000);
    const auto run = [&] {
        const Outcome r = runTool({"--list-files", tree.path("d")});
        return QStringList{QString::number(r.exitCode), QString::fromUtf8(r.out),
                           QString::fromUtf8(r.err)};
    };
    // asNobody gives no value when it cannot switch users, which leads to the skip below.
    const std::optional<QStringList> got = ::geteuid() == 0 ? tsl::test::asNobody(run) : run();
    // The mode is restored before any skip or assertion can leave the test, so the tree can still
    // be removed.
    tree.mode("d/locked", 0755);
    if (!got) {
        GTEST_SKIP() << "running as root and unable to switch to user nobody";
    }
    // Status, standard output and standard error, one after the other.
    EXPECT_EQ(got->join('\n'), "1\n" + tree.path("d/a.ods") + "\n" + tree.path("d/z.ods") +
                                   "\n\ntessaloom-extract: " + tree.path("d/locked") +
                                   ": Permission denied\n");
}

TEST(CliMerge, ReadsShardOutputsFromFilesAndStandardInput) {
    tsl::test::TempTree tree;
    // The same FoundAt is reused. Both records of shard 2 carry file 2 at A1, and shard 1's record
    // gets file 1 with column 27.
    tsl::FoundAt w;
    w.sheetName = "S";
    w.file = 2;
    w.path = "/d/2.ods";
    const QByteArray second = shardOf(
        2, 2,
        tsl::cli::jsonlRecord("x@example.com", w) + tsl::cli::jsonlRecord("Ann@Example.com", w));
    w.file = 1;
    w.path = "/d/1.ods";
    w.column = 27;
    tree.file("first.jsonl",
              shardOf(1, 2, tsl::cli::jsonlRecord("ann@example.com", w)).toStdString());
    const Outcome r =
        runTool({"--merge", "--format", "csv", "-", tree.path("first.jsonl")}, second);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              "address,file,path,sheet,sheet_name,cell,row,column,where\r\n"
              "ann@example.com,1,/d/1.ods,1,S,AB1,1,28,cell\r\n"
              "x@example.com,2,/d/2.ods,1,S,A1,1,1,cell\r\n");
}

// A usage error is two lines: what is wrong, and where to read more; no usage block.
TEST(CliUsage, IsOneLineAndAPointerToTheHelp) {
    // Every usage error ends with this line, after a first line that names the problem.
    const char* const kTry = "Try 'tessaloom-extract --help' for more information.\n";
    struct Case {
        QStringList args;
        QByteArray first;
    };
    const Case cases[] = {
        {{}, "tessaloom-extract: no input given\n"},
        {{"-dash.ods"},
         "tessaloom-extract: unknown option '-dash.ods' (for a file of that name, use -- "
         "-dash.ods or ./-dash.ods)\n"},
        {{"--format", "xml", "a.ods"},
         "tessaloom-extract: unknown format 'xml' (lines, comma, csv or jsonl)\n"},
        // The parser's own messages read like ours: small letter, no full stop.
        {{"-f"}, "tessaloom-extract: missing value after '-f'\n"},
        {{"--deep=yes", "a.ods"}, "tessaloom-extract: unexpected value after '--deep'\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.first + kTry);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// A command line, how its standard output is broken, and the words the error must contain.
struct WriteCase {
    QStringList args;
    tsl::test::Stdout kind;
    const char* reason;
};

class FailedWrite : public ::testing::TestWithParam<WriteCase> {};

// Every way of writing to a broken standard output must give status 4 and the same message prefix.
TEST_P(FailedWrite, EndsWithAMessageAndStatusFour) {
    const WriteCase& c = GetParam();
    tsl::test::TempTree tree;
    tree.file("in.txt", "a@example.com b@example.com");
    QStringList args = c.args;
    // "MERGE" stands for a one-shard set written here, so --merge has a whole set to print.
    if (args.contains("MERGE")) {
        tsl::FoundAt w;
        w.file = 1;
        tree.file("s.jsonl",
                  shardOf(1, 1, tsl::cli::jsonlRecord("a@example.com", w)).toStdString());
        args.replace(args.indexOf("MERGE"), tree.path("s.jsonl"));
    }
    const tsl::test::RawOutcome r = tsl::test::runToolWithStdout(args, c.kind, tree.path("in.txt"));
    EXPECT_EQ(r.status, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("tessaloom-extract: cannot write to standard output: "))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
}

// --help has an empty reason, which any message contains, so that case only checks the status and
// the prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedWrite,
    ::testing::Values(
        WriteCase{{"-"}, tsl::test::Stdout::DevFull, "No space left on device"},
        WriteCase{{"-"}, tsl::test::Stdout::Closed, "closed"},
        WriteCase{{"--merge", "MERGE"}, tsl::test::Stdout::DevFull, "No space left on device"},
        WriteCase{{"--list-files", "/etc/hostname"},
                  tsl::test::Stdout::DevFull,
                  "No space left on device"},
        WriteCase{{"--help"}, tsl::test::Stdout::DevFull, ""}));

// A reader that goes away (| head) ends the run as it ends any filter: at once, without a
// word, with the status a shell shows for SIGPIPE.
class ClosedPipe : public ::testing::TestWithParam<QStringList> {};

// 141 is 128 + 13, the number of SIGPIPE.
TEST_P(ClosedPipe, EndsQuietlyWithTheShellsStatus) {
    tsl::test::TempTree tree;
    tree.file("in.txt", "a@example.com b@example.com");
    tsl::FoundAt w;
    w.file = 1;
    tree.file("s.jsonl", shardOf(1, 1, tsl::cli::jsonlRecord("a@example.com", w)).toStdString());
    QStringList args = GetParam();
    // replaceInStrings leaves the lists without "MERGE" unchanged.
    args.replaceInStrings("MERGE", tree.path("s.jsonl"));
    const tsl::test::RawOutcome r =
        tsl::test::runToolWithStdout(args, tsl::test::Stdout::BrokenPipe, tree.path("in.txt"));
    EXPECT_EQ(r.status, 141);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Each mode that writes to standard output: reading standard input, merging, listing and help.
INSTANTIATE_TEST_SUITE_P(Table, ClosedPipe,
                         ::testing::Values(QStringList{"--comma", "-"},
                                           QStringList{"--merge", "-f", "csv", "MERGE"},
                                           QStringList{"--list-files", "/etc/hostname"},
                                           QStringList{"--help"}));

}  // namespace
