// Argument lines of tessaloom-extract, parsed.
#include "cli/options/CliOptions.h"
#include "filelist/SpreadsheetKinds.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using tsl::cli::CliOptions;
using tsl::cli::Format;
using tsl::cli::parseArguments;
using Mode = CliOptions::Mode;

// One row of the accepted-arguments table: the argument list handed to parseArguments (file names
// and options only), and the mode, format and paths it must yield.
struct ValidCase {
    QStringList args;
    Mode mode;
    Format format;
    // The names left over after options, in the order given and not sorted. A lone "-" stays here
    // and selects Stdin mode. Names read through --files-from never appear here, so a row with
    // only a list expects {}.
    QStringList paths;
};

class ValidArguments : public ::testing::TestWithParam<ValidCase> {};

// Every row must parse with an empty error as well as the right mode, format and paths.
TEST_P(ValidArguments, GiveTheirModeFormatAndPaths) {
    const ValidCase& c = GetParam();
    const CliOptions o = parseArguments(c.args);
    // The parser's error is streamed so that a row refused as Invalid shows its reason in the
    // failure output.
    EXPECT_EQ(o.mode, c.mode) << o.error.toStdString();
    EXPECT_EQ(o.format, c.format);
    EXPECT_EQ(o.paths, c.paths);
    EXPECT_TRUE(o.error.isEmpty());
}

// The rows show several rules. --comma and --format comma together are accepted because they
// agree. "--" ends options, so "-odd.ods" becomes a path, while "./-odd.ods" needs no "--". An
// option's value is taken even when it starts with a dash ("--files-from -odd.lst"). "-0fcsv" is
// read as -0 followed by -f with the attached value csv. In "--files-from - -0 x.ods" the "-" is
// the list's value, not Stdin mode.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidArguments,
    ::testing::Values(
        ValidCase{{"b.ods", "a.ods"}, Mode::Files, Format::Lines, {"b.ods", "a.ods"}},
        ValidCase{{"--comma", "a.ods"}, Mode::Files, Format::Comma, {"a.ods"}},
        ValidCase{{"--format", "comma", "--comma", "a.ods"}, Mode::Files, Format::Comma, {"a.ods"}},
        ValidCase{{"--format=csv", "a.ods"}, Mode::Files, Format::Csv, {"a.ods"}},
        ValidCase{{"-f", "jsonl", "a.ods"}, Mode::Files, Format::Jsonl, {"a.ods"}},
        ValidCase{{"a.ods", "--", "-odd.ods"}, Mode::Files, Format::Lines, {"a.ods", "-odd.ods"}},
        ValidCase{{"./-odd.ods"}, Mode::Files, Format::Lines, {"./-odd.ods"}},
        ValidCase{{"--files-from", "-odd.lst", "-0fcsv"}, Mode::Files, Format::Csv, {}},
        ValidCase{{"-0f", "jsonl", "--files-from=-odd.lst"}, Mode::Files, Format::Jsonl, {}},
        ValidCase{{"--progress", "a.ods"}, Mode::Files, Format::Lines, {"a.ods"}},
        ValidCase{{"-"}, Mode::Stdin, Format::Lines, {"-"}},
        ValidCase{{"--comma", "-"}, Mode::Stdin, Format::Comma, {"-"}},
        ValidCase{{"--files-from", "list.txt"}, Mode::Files, Format::Lines, {}},
        ValidCase{{"--files-from", "-", "-0", "x.ods"}, Mode::Files, Format::Lines, {"x.ods"}},
        ValidCase{{"--merge", "-f", "csv", "s1.jsonl", "s2.jsonl"},
                  Mode::Merge,
                  Format::Csv,
                  {"s1.jsonl", "s2.jsonl"}},
        ValidCase{{"--merge", "-"}, Mode::Merge, Format::Lines, {"-"}},
        ValidCase{{"--merge", "--partial", "s.jsonl"}, Mode::Merge, Format::Lines, {"s.jsonl"}},
        ValidCase{{"--list-files", "--null", "--ext", "xlsx", "dir"},
                  Mode::ListFiles,
                  Format::Lines,
                  {"dir"}},
        ValidCase{{"-h"}, Mode::Help, Format::Lines, {}},
        ValidCase{{"--version"}, Mode::Version, Format::Lines, {}}));

// One argument line that sets many options at once. Repeated --ext values collect in order, "*"
// kept as given. --files-from may repeat, one of them being "-". "2/5" splits into index 2 of
// count 5.
TEST(ParseArguments, ExtensionsShardStatsAndLists) {
    const CliOptions o =
        parseArguments({"--ext", "ods", "--ext", "*", "--shard", "2/5", "--stats", "--files-from",
                        "a.txt", "--files-from", "-", "--null", "dir"});
    EXPECT_EQ(o.mode, Mode::Files) << o.error.toStdString();
    EXPECT_EQ(o.extensions, (QStringList{"ods", "*"}));
    EXPECT_EQ(o.shard.index, 2);
    EXPECT_EQ(o.shard.count, 5);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.filesFrom, (QStringList{"a.txt", "-"}));
    EXPECT_TRUE(o.nullSeparated);
    EXPECT_FALSE(o.deep);
    EXPECT_TRUE(parseArguments({"--deep", "a.ods"}).deep);

    // With only a file name every option keeps its default. The extensions are exactly
    // spreadsheetExtensions(), and the nine kinds looped over below must all be among them.
    const CliOptions plain = parseArguments({"a.ods"});
    EXPECT_EQ(plain.extensions, tsl::spreadsheetExtensions());
    for (const char* kind : {"ods", "fods", "xlsx", "xlsm", "xls", "xlsb", "csv", "tsv", "slk"}) {
        EXPECT_TRUE(plain.extensions.contains(QString::fromLatin1(kind))) << kind;
    }
    EXPECT_EQ(plain.progress, tsl::cli::ProgressMode::Auto);
    EXPECT_EQ(parseArguments({"--progress", "a"}).progress, tsl::cli::ProgressMode::Always);
    EXPECT_EQ(parseArguments({"--no-progress", "a"}).progress, tsl::cli::ProgressMode::Never);
    // The default shard is 1/1 with shardGiven false. Passing "1/1" explicitly still sets
    // shardGiven, so an explicit whole-input shard can be told apart from no --shard at all.
    EXPECT_EQ(plain.shard.index, 1);
    EXPECT_EQ(plain.shard.count, 1);
    EXPECT_FALSE(plain.shardGiven);
    EXPECT_TRUE(o.shardGiven);
    EXPECT_TRUE(parseArguments({"--shard", "1/1", "a"}).shardGiven);
    EXPECT_TRUE(parseArguments({"--merge", "--partial", "s"}).partial);
    EXPECT_FALSE(parseArguments({"--merge", "s"}).partial);
    EXPECT_FALSE(plain.stats);
}

// One row of the refused-arguments table. The message is matched as a substring of the error, so a
// row fixes only the telling part of the wording.
struct InvalidCase {
    QStringList args;
    const char* message;  // a part of the error
};

class InvalidArguments : public ::testing::TestWithParam<InvalidCase> {};

// Each refused line must give Mode::Invalid together with a reason that contains the row's
// message.
TEST_P(InvalidArguments, AreRefusedWithAReason) {
    const InvalidCase& c = GetParam();
    const CliOptions o = parseArguments(c.args);
    EXPECT_EQ(o.mode, Mode::Invalid);
    EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.message))) << o.error.toStdString();
}

// The rows show several rules. No arguments and options alone both give "no input given".
// "--bogus=1" is named without its value. --help does not win over a later unknown option.
// "-dash.ods" gets the two ways out, but "-0dash.ods" is named whole as an unknown option. "-f
// csv" twice is refused even with the same value. Shards 0/3, 4/3, 1/0, "1-3" and a repeated
// --shard all get the K/N message. "--ext ." counts as an empty extension.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidArguments,
    ::testing::Values(
        InvalidCase{{}, "no input given"}, InvalidCase{{"--comma"}, "no input given"},
        InvalidCase{{"--bogus", "a.ods"}, "unknown option '--bogus'"},
        InvalidCase{{"--bogus=1", "a.ods"}, "unknown option '--bogus'"},
        InvalidCase{{"-x"}, "unknown option '-x'"},
        InvalidCase{{"--help", "--bogus"}, "unknown option '--bogus'"},
        // A file whose name starts with a dash: named as given, with the two ways out.
        InvalidCase{{"-dash.ods"},
                    "'-dash.ods' (for a file of that name, use -- -dash.ods or "
                    "./-dash.ods)"},
        InvalidCase{{"a.ods", "-0dash.ods"}, "unknown option '-0dash.ods'"},
        InvalidCase{{"--progress", "--no-progress", "a"}, "cannot be combined with --no-"},
        InvalidCase{{"--progress", "-"}, "--progress cannot be combined with \"-\""},
        InvalidCase{{""}, "empty file name"},
        InvalidCase{{"a.ods", "-"}, "cannot be combined with file names"},
        InvalidCase{{"-", "--files-from", "l.txt"}, "cannot be combined with file names"},
        InvalidCase{{"--format", "xml", "a.ods"}, "unknown format 'xml'"},
        InvalidCase{{"--format"}, "missing value after '--format'"},
        InvalidCase{{"-f", "csv", "-f", "csv", "a.ods"}, "more than once"},
        InvalidCase{{"--comma", "--format", "csv", "a.ods"}, "--comma cannot be combined"},
        InvalidCase{{"--format", "csv", "-"}, "use --format lines or comma"},
        InvalidCase{{"--stats", "-"}, "--stats cannot be combined with \"-\""},
        InvalidCase{{"--shard", "0/3", "a.ods"}, "K/N"},
        InvalidCase{{"--shard", "4/3", "a.ods"}, "K/N"},
        InvalidCase{{"--shard", "1/0", "a.ods"}, "K/N"},
        InvalidCase{{"--shard", "1-3", "a.ods"}, "K/N"},
        InvalidCase{{"--shard", "1/2", "--shard", "2/2", "a.ods"}, "K/N"},
        InvalidCase{{"--ext", "", "dir"}, "empty extension"},
        InvalidCase{{"--null", "a.ods"}, "--null needs"},
        InvalidCase{{"--files-from", "-", "--files-from", "-"}, "only once"},
        InvalidCase{{"--merge"}, "--merge needs"},
        InvalidCase{{"--merge", "--shard", "1/2", "a.jsonl"}, "--shard cannot be combined"},
        InvalidCase{{"--merge", "--files-from", "l", "a.jsonl"}, "--files-from cannot be"},
        InvalidCase{{"--merge", "-", "-"}, "only once"},
        InvalidCase{{"--merge", "--deep", "a.jsonl"}, "--deep cannot be combined with --merge"},
        InvalidCase{{"--deep", "-"}, "--deep cannot be combined with \"-\""},
        InvalidCase{{"--partial", "a.ods"}, "--partial needs --merge"},
        InvalidCase{{"--list-files", "--format", "csv", "d"}, "--format cannot be combined"},
        InvalidCase{{"--ext", ".", "dir"}, "empty extension"},
        InvalidCase{{"--comma=yes", "a.ods"}, "unexpected value after '--comma'"}));

// The help text must open with the usage line, name each listed option, format, field and phrase,
// list every exit status, show the default extensions, and keep every line within 90 characters.
TEST(HelpText, NamesEveryFormatFieldAndExitStatus) {
    const QString help = tsl::cli::helpText();
    EXPECT_TRUE(help.startsWith("Usage: tessaloom-extract ")) << help.toStdString();
    for (const char* word : {"--format",
                             "--comma",
                             "--ext",
                             "--files-from",
                             "--null",
                             "--stats",
                             "--shard",
                             "--merge",
                             "--list-files",
                             "--version",
                             "lines",
                             "comma",
                             "csv",
                             "jsonl",
                             "address",
                             "file",
                             "path",
                             "sheet_name",
                             "cell",
                             "row",
                             "column",
                             "RFC 4180",
                             "Exit status:",
                             "128+N",
                             "--progress",
                             "--no-progress",
                             "141",
                             "byte by byte",
                             "ods, ots, fods",
                             "--deep",
                             "where",
                             "--partial",
                             "jq 'select(.address)'"}) {
        EXPECT_TRUE(help.contains(QString::fromUtf8(word))) << word;
    }
    // The "\n  %1 " pattern requires each status to start its own line after two spaces. Checking
    // both the table and the fixed list below means neither can drop a status unnoticed.
    for (const tsl::cli::ExitStatusInfo& e : tsl::cli::exitStatusTable()) {
        const QString status = QString::fromLatin1(e.status);
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1 ").arg(status))) << e.status;
    }
    for (const char* status : {"0", "1", "2", "3", "4", "5", "141", "128+N"}) {
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(status)))) << status;
    }
    // Every extension of the default list is shown.
    EXPECT_TRUE(help.simplified().contains(tsl::spreadsheetExtensions().join(", ")));
    // The 90-character bound holds for every line of the help text, the usage line and the
    // extension list included.
    for (const QString& line : help.split('\n')) {
        EXPECT_LE(line.size(), 90) << line.toStdString();
    }
}

}  // namespace
