// The whole list of files: arguments, lists and folders.
#include "cli/InputList.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using tsl::cli::CliOptions;
using tsl::cli::parseArguments;

QStringList relative(const QStringList& paths, const QString& root) {
    QStringList out;
    for (const QString& p : paths) {
        out << (p.startsWith(root + "/") ? p.mid(root.size() + 1) : p);
    }
    return out;
}

TEST(SplitList, LinesOrNulsWithEmptyEntriesSkipped) {
    EXPECT_EQ(tsl::cli::splitList("a.ods\n\nb c.ods\n", false), (QStringList{"a.ods", "b c.ods"}));
    EXPECT_EQ(tsl::cli::splitList(QByteArray("x\ny.ods\0z.ods\0\0", 16), true),
              (QStringList{"x\ny.ods", "z.ods"}));
    EXPECT_EQ(tsl::cli::splitList("no-final-line-feed.ods", false),
              QStringList{"no-final-line-feed.ods"});
    EXPECT_EQ(tsl::cli::splitList(QString::fromUtf8("Ærø.ods\n").toUtf8(), false),
              QStringList{QString::fromUtf8("Ærø.ods")});
}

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

TEST_F(FolderInput, GivesTheMatchingFilesLevelByLevelUnderTheFolderRules) {
    QStringList got = files({tree.path("top")});
    // Within a folder the order is the directory listing's: compare each level as a set.
    ASSERT_EQ(got.size(), 3) << got.join(' ').toStdString();
    QStringList firstLevel = got.mid(0, 2);
    firstLevel.sort();
    EXPECT_EQ(firstLevel, (QStringList{"top/A.ODS", "top/b.ods"}));
    EXPECT_EQ(got[2], "top/sub/deep.ods");
}

TEST_F(FolderInput, SeveralExtensionsAndStarForAll) {
    QStringList two = files({"--ext", "xlsx", "--ext", "ods", tree.path("top/sub")});
    EXPECT_EQ(two, (QStringList{"top/sub/deep.ods", "top/sub/deeper/deepest.xlsx"}));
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
    EXPECT_EQ(files({"--files-from", tree.path("list.txt"), tree.path("top/notes.txt")}),
              (QStringList{"top/notes.txt", "top/sub/deep.ods", "gone.ods", "top/c.xlsx"}));
    EXPECT_EQ(files({"-0", "--files-from", tree.path("list0")}),
              (QStringList{"top/b.ods", "top/notes.txt"}));
}

TEST_F(FolderInput, AnUnreadableListIsAnError) {
    const CliOptions o = parseArguments({"--files-from", tree.path("no-such-list")});
    const tsl::cli::InputList list = tsl::cli::buildInputList(o);
    EXPECT_TRUE(list.error.startsWith("cannot read the list ")) << list.error.toStdString();
    EXPECT_TRUE(list.error.contains("No such file")) << list.error.toStdString();
}

TEST_F(FolderInput, AStopEndsTheWalk) {
    std::atomic<bool> stop{true};
    EXPECT_TRUE(tsl::cli::filesInFolder(tree.path("top"), {"ods"}, &stop).isEmpty());
    const tsl::cli::InputList list =
        tsl::cli::buildInputList(parseArguments({tree.path("top")}), &stop);
    EXPECT_TRUE(list.stopped);
}

}  // namespace
