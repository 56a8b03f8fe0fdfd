// The whole list of files: arguments, lists and folders.
#include "cli/InputList.h"
#include "common/FileNames.h"
#include "support/AsNobody.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFile>

#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using tsl::cli::CliOptions;
using tsl::cli::parseArguments;

// Strips root plus "/" from paths under root and leaves the rest as they are. With root /t,
// /t/top/a.ods becomes top/a.ods, while /other/x.ods stays whole.
QStringList relative(const QStringList& paths, const QString& root) {
    QStringList out;
    for (const QString& p : paths) {
        out << (p.startsWith(root + "/") ? p.mid(root.size() + 1) : p);
    }
    return out;
}

TEST(SplitList, LinesOrNulsWithEmptyEntriesSkipped) {
    // With false the bytes are split at line feeds; with true they are split at NUL bytes, so a
    // name may hold a line feed. Empty entries are dropped, the last entry needs no terminator,
    // and names are read as UTF-8.
    EXPECT_EQ(tsl::cli::splitList("a.ods\n\nb c.ods\n", false), (QStringList{"a.ods", "b c.ods"}));
    // The explicit size 16 keeps the embedded NUL bytes that a C-string constructor would stop at.
    EXPECT_EQ(tsl::cli::splitList(QByteArray("x\ny.ods\0z.ods\0\0", 16), true),
              (QStringList{"x\ny.ods", "z.ods"}));
    EXPECT_EQ(tsl::cli::splitList("no-final-line-feed.ods", false),
              QStringList{"no-final-line-feed.ods"});
    EXPECT_EQ(tsl::cli::splitList(QString::fromUtf8("Ærø.ods\n").toUtf8(), false),
              QStringList{QString::fromUtf8("Ærø.ods")});
}

// The tree mixes spreadsheets of several kinds and cases with a text file, a name starting with ~,
// a hidden name, two nested levels, a link back to its own folder and a FIFO named like a
// spreadsheet.
class FolderInput : public ::testing::Test {
protected:
    FolderInput() {
        tree.file("top/b.ods");
        tree.file("top/A.ODS");
        tree.file("top/c.xlsx");
        tree.file("top/notes.txt");
        tree.file("top/~lock.ods");
        tree.file("top/.hidden.ods");
        tree.file("top/sub/deep.ods");
        tree.file("top/sub/deeper/deepest.xlsx");
        tree.symlink(".", "top/sub/loop");  // round in a circle: walked once only
        tree.fifo("top/pipe.ods");
    }
    // Parses the arguments, expects neither the parse nor the list to report an error, and returns
    // the files relative to the tree root.
    QStringList files(const QStringList& args) {
        const CliOptions o = parseArguments(args);
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        const tsl::cli::InputList list = tsl::cli::buildInputList(o);
        EXPECT_TRUE(list.error.isEmpty()) << list.error.toStdString();
        QStringList names = relative(list.files, tree.root());
        return names;
    }
    tsl::test::TempTree tree;
};

TEST_F(FolderInput, GivesEverySpreadsheetKindLevelByLevelByNameUnderTheFolderRules) {
    tree.file("top/z.csv");
    tree.file("top/m.xls");
    tree.file("top/sub/a.fods");
    // Left out: notes.txt, ~lock.ods, .hidden.ods and the FIFO pipe.ods. A.ODS matches despite its
    // case and sorts before b.ods. top's files come before sub's, and sub's before deeper's.
    // deep.ods appears once although the loop link leads back to sub.
    EXPECT_EQ(files({tree.path("top")}),
              (QStringList{"top/A.ODS", "top/b.ods", "top/c.xlsx", "top/m.xls", "top/z.csv",
                           "top/sub/a.fods", "top/sub/deep.ods", "top/sub/deeper/deepest.xlsx"}));
    // --ext narrows it.
    EXPECT_EQ(files({"--ext", "csv", tree.path("top")}), QStringList{"top/z.csv"});
}

// Byte order, folder by folder: "a" before "a-b" (a plain string sort puts "a-b/" first, as
// "-" comes before "/"), capitals before small letters, non-ASCII names last and names that
// are not UTF-8 by their bytes; a folder's own files before those of the level below.
TEST(FolderOrder, ShallowerFirstThenFolderByFolderThenByNameByteByByte) {
    // Some names hold bytes that are not valid UTF-8, so the order is checked on the bytes on
    // disk.
    tsl::test::TempTree tree;
    for (const char* name :
         {"r/\xff.ods", "r/b/x.ods", "r/a/b/w.ods", "r/\xfe.ods", "r/\u00e9.ods", "r/a-b/y.ods",
          "r/a/z.ods", "r/\xfd.ods", "r/a.ods", "r/B.ods", "r/a/Z.ods"}) {
        tree.file(name);
    }
    const CliOptions o = parseArguments({"--ext", "ods", tree.path("r")});
    QList<QByteArray> got;
    for (const QString& f : tsl::cli::buildInputList(o).files) {
        // encodeFileName turns each relative name back into its file-system bytes, so the
        // comparison below is byte for byte.
        got << tsl::encodeFileName(relative({f}, tree.root()).front());
    }
    EXPECT_EQ(got, (QList<QByteArray>{"r/B.ods", "r/a.ods", "r/\xc3\xa9.ods", "r/\xfd.ods",
                                      "r/\xfe.ods", "r/\xff.ods", "r/a/Z.ods", "r/a/z.ods",
                                      "r/a-b/y.ods", "r/b/x.ods", "r/a/b/w.ods"}));
}

// A leading dot is dropped, so .xlsx and xlsx list the same files; a lone dot leaves nothing and
// is a parse error.
TEST_F(FolderInput, ExtensionTakenWithOrWithoutItsDot) {
    EXPECT_EQ(files({"--ext", ".xlsx", tree.path("top")}),
              (QStringList{"top/c.xlsx", "top/sub/deeper/deepest.xlsx"}));
    EXPECT_EQ(files({"--ext", ".xlsx", tree.path("top")}),
              files({"--ext", "xlsx", tree.path("top")}));
    EXPECT_EQ(parseArguments({"--ext", ".", tree.path("top")}).error, "empty extension");
}

// A folder that cannot be entered is named with its reason; the others are listed.
TEST_F(FolderInput, AFolderThatCannotBeEnteredIsNamed) {
    // With mode 0000 the folder can be neither read nor entered.
    tree.file("top/locked/inside.ods");
    tree.mode("top/locked", 0000);
    const auto build = [&] {
        const tsl::cli::InputList list =
            tsl::cli::buildInputList(parseArguments({"--ext", "ods", tree.path("top")}));
        return relative(list.files, tree.root()) + QStringList{"--"} + list.refused;
    };
    std::optional<QStringList> got;
    // asNobody gives no value when the switch of user fails, which leads to the skip below.
    if (::geteuid() == 0) {
        // Root enters any folder: as an ordinary user instead.
        got = tsl::test::asNobody(build);
    } else {
        got = build();
    }
    // The mode is restored before any skip so that the tree can still be removed afterwards.
    tree.mode("top/locked", 0755);
    if (!got) {
        GTEST_SKIP() << "running as root and unable to switch to user nobody";
    }
    // The refused folder comes back with the system's reason, while the other folders' matching
    // files are still listed; c.xlsx is absent only because of --ext ods.
    EXPECT_EQ(*got, (QStringList{"top/A.ODS", "top/b.ods", "top/sub/deep.ods", "--",
                                 tree.path("top/locked") + ": Permission denied"}));
}

TEST_F(FolderInput, TheSameTreeGivesTheSameOrderWhateverTheDirectoryListing) {
    // Made in opposite orders, so that their directory listings are likely to differ.
    tsl::test::TempTree other;
    for (const char* name : {"d/b2/x.ods", "d/b10/x.ods", "d/a/y.ods", "d/Z.ods", "d/a.ods"}) {
        tree.file(std::string("same/") + name);
    }
    for (const char* name : {"d/a.ods", "d/Z.ods", "d/a/y.ods", "d/b10/x.ods", "d/b2/x.ods"}) {
        other.file(std::string("same/") + name);
    }
    // Z comes before a by byte value, a.ods before a/y.ods because a folder's own files come
    // first, and b10 before b2 because names compare by bytes, not by number.
    const QStringList expected{"same/d/Z.ods", "same/d/a.ods", "same/d/a/y.ods", "same/d/b10/x.ods",
                               "same/d/b2/x.ods"};
    EXPECT_EQ(files({tree.path("same/d")}), expected);
    const tsl::cli::InputList list =
        tsl::cli::buildInputList(parseArguments({other.path("same/d")}));
    EXPECT_EQ(relative(list.files, other.root()), expected);
}

// Each --ext adds a kind, so two of them list files of both kinds.
TEST_F(FolderInput, SeveralExtensionsAndStarForAll) {
    QStringList two = files({"--ext", "xlsx", "--ext", "ods", tree.path("top/sub")});
    EXPECT_EQ(two, (QStringList{"top/sub/deep.ods", "top/sub/deeper/deepest.xlsx"}));
    // "*" takes files of any kind, notes.txt included, but the ~, hidden and FIFO entries still
    // stay out. The list is sorted because order is checked elsewhere, and the trailing slash
    // changes none of the names.
    QStringList all = files({"--ext", "*", tree.path("top/")});
    all.sort();
    EXPECT_EQ(all, (QStringList{"top/A.ODS", "top/b.ods", "top/c.xlsx", "top/notes.txt",
                                "top/sub/deep.ods", "top/sub/deeper/deepest.xlsx"}));
}

TEST_F(FolderInput, ArgumentsThenListsInOrderAndMissingPathsKept) {
    tree.file("list.txt", (tree.path("top/sub") + "\n" + tree.path("gone.ods") + "\n\n" +
                           tree.path("top/c.xlsx") + "\n")
                              .toStdString());
    tree.file("list0", std::string("") + tree.path("top/b.ods").toStdString() + '\0' +
                           tree.path("top/notes.txt").toStdString() + '\0');
    // The argument notes.txt comes first even though it follows --files-from, and then come the
    // list's entries in list order. sub is expanded where it stands, the missing gone.ods is kept
    // as given, the empty line is skipped, and named files are kept whatever their kind.
    EXPECT_EQ(files({"--files-from", tree.path("list.txt"), tree.path("top/notes.txt")}),
              (QStringList{"top/notes.txt", "top/sub/deep.ods", "top/sub/deeper/deepest.xlsx",
                           "gone.ods", "top/c.xlsx"}));
    // -0 has the list split at NUL bytes.
    EXPECT_EQ(files({"-0", "--files-from", tree.path("list0")}),
              (QStringList{"top/b.ods", "top/notes.txt"}));
}

// A list that cannot be read is an error naming it with the system's reason, not an empty list.
TEST_F(FolderInput, AnUnreadableListIsAnError) {
    const CliOptions o = parseArguments({"--files-from", tree.path("no-such-list")});
    const tsl::cli::InputList list = tsl::cli::buildInputList(o);
    EXPECT_TRUE(list.error.startsWith("cannot read the list ")) << list.error.toStdString();
    EXPECT_TRUE(list.error.contains("No such file")) << list.error.toStdString();
}

TEST_F(FolderInput, AStopEndsTheWalk) {
    std::atomic<bool> stop{true};
    // With stop already set, the walk returns nothing, and buildInputList reports that it was
    // stopped.
    EXPECT_TRUE(tsl::cli::filesInFolder(tree.path("top"), {"ods"}, &stop).isEmpty());
    const tsl::cli::InputList list =
        tsl::cli::buildInputList(parseArguments({tree.path("top")}), &stop);
    EXPECT_TRUE(list.stopped);
}

}  // namespace
