/*
 * Builds real folder trees with TempTree and checks the folder walk in CollectFolderFiles with the
 * helpers around it: GetSubDirectories2016, the one-folder FindFiles, GetAttributes,
 * IsProtectedFolder, IsExistingFile, HasOddCharacters and JoinPath. The walk goes level by level,
 * with each folder's names in byte order, so several tests check exact order and not only
 * contents. An optional yield callback runs at fixed points of the walk, and returning false stops
 * it. Tests count its calls to change the tree at a chosen moment. Tests that rely on permissions
 * or mounts rerun as user nobody through asNobody when run as root, or skip.
 */
#include "common/FileNames.h"
#include "filelist/AddFolder.h"
#include "filelist/FileAttributes.h"
#include "support/AsNobody.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <string>
#include <vector>

#include <cstring>
#include <optional>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tsl::test::asNobody;
using tsl::test::TempTree;

// Paths relative to the tree's root, in the order collected.
QStringList relative(const TempTree& tree, const QStringList& paths) {
    // Each path must begin with the root and a slash, which are then cut off: with root "/tmp/t",
    // "/tmp/t/g1/mid.ods" gives "g1/mid.ods".
    QStringList out;
    for (const QString& p : paths) {
        EXPECT_TRUE(p.startsWith(tree.root() + "/")) << p.toStdString();
        out.append(p.mid(tree.root().size() + 1));
    }
    return out;
}

// A set drops duplicates and order, so callers that must catch a file listed twice compare sizes
// as well.
QSet<QString> asSet(const QStringList& l) {
    return QSet<QString>(l.cbegin(), l.cend());
}

// One walk case: build fills a fresh tree, pattern goes to CollectFolderFiles, and expected lists
// what must come back, relative to the root.
struct WalkCase {
    const char* name;
    std::function<void(const TempTree&)> build;
    const char* pattern;
    QStringList expected;  // relative paths, any order within one level
};

class CollectTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CollectTable, CollectsExactlyTheExpectedFiles) {
    const WalkCase& c = GetParam();
    TempTree tree;
    c.build(tree);
    const QStringList got = relative(tree, tsl::CollectFolderFiles(tree.root(), c.pattern));
    // The size check catches a file collected twice, which the set comparison below would hide.
    EXPECT_EQ(got.size(), c.expected.size()) << got.join(", ").toStdString();
    EXPECT_EQ(asSet(got), asSet(c.expected)) << got.join(", ").toStdString();
    // Level order: never a shallower file after a deeper one.
    for (qsizetype i = 1; i < got.size(); ++i) {
        // Counting slashes gives the depth: "top.ods" is 0 and "g1/mid.ods" is 1.
        EXPECT_LE(got[i - 1].count('/'), got[i].count('/')) << got.join(", ").toStdString();
    }
}

const WalkCase kCases[] = {
    {"LevelOrderThreeDeep",
     [](const TempTree& t) {
         // The files are created out of level order, so the walk must put them in depth order
         // itself.
         t.file("g1/g2/deep.ods");
         t.file("g1/mid.ods");
         t.file("top.ods");
         t.file("h1/h2/h3/deeper.ods");
     },
     "*.ods",
     {"top.ods", "g1/mid.ods", "g1/g2/deep.ods", "h1/h2/h3/deeper.ods"}},
    {"TildeFilesAreLeftOut",
     [](const TempTree& t) {
         // Only a tilde at the start of a name drops a file, in any folder; "book~.ods" stays.
         t.file("~lock.ods");
         t.file("sub/~$book.ods");
         t.file("book~.ods");
     },
     "*.ods",
     {"book~.ods"}},
    {"HiddenPlainSkippedHiddenReadOnlyAdded",
     [](const TempTree& t) {
         // A dot-named file that is writable is skipped while a read-only one is kept, and a
         // dot-named folder is still entered.
         t.file(".plain.ods");
         t.file(".locked.ods");
         t.mode(".locked.ods", 0444);
         t.file("visible-ro.ods");
         t.mode("visible-ro.ods", 0444);
         t.file(".hiddendir/inside.ods");
     },
     "*.ods",
     {".locked.ods", "visible-ro.ods", ".hiddendir/inside.ods"}},
    {"ExtensionIgnoresLetterCase",
     [](const TempTree& t) {
         t.file("book.ods");
         t.file("BOOK2.ODS");
         t.file("b/Mixed.OdS");
         t.file("book.xlsx");
         t.file("ods");
         t.file("book.ods.bak");
     },
     "*.ods",
     {"book.ods", "BOOK2.ODS", "b/Mixed.OdS"}},
    {"StarMatchesEveryName",
     [](const TempTree& t) {
         t.file("README");
         t.file("a.txt");
         t.file("d/b.ODS");
     },
     "*.*",
     {"README", "a.txt", "d/b.ODS"}},
    {"OnlyRegularFiles",
     [](const TempTree& t) {
         // Only what leads to a regular file counts. The fifos, the link to a device and the
         // dangling link are left out, while the link to real.ods is listed under its own name.
         t.file("real.ods");
         t.fifo("pipe.ods");
         t.fifo("sub/pipe2.ods");
         t.symlink("/dev/null", "null.ods");
         t.symlink("real.ods", "link.ods");
         t.symlink("missing.ods", "dangling.ods");
     },
     "*.ods",
     {"real.ods", "link.ods"}},
    {"SymlinkLoopWalkedOnce",
     [](const TempTree& t) {
         // Three links lead back into folders already walked: to the parent, to the folder itself
         // and, by absolute path, to the tree root. Each file still comes once.
         t.file("a.ods");
         t.file("sub/b.ods");
         t.symlink("..", "sub/up");
         t.symlink("../sub", "sub/self");
         t.symlink(t.fsPath("").string(), "sub/abs");
     },
     "*.ods",
     {"a.ods", "sub/b.ods"}},
    {"FolderOutsideReachedTwiceListedOnce",
     [](const TempTree& t) {
         t.file("outside/o.ods");
         t.symlink("../outside", "in/x/one");
         t.symlink("../outside", "in/y/two");
     },
     "*.ods",
     // "outside" itself is inside the tree here; whichever name is reached first carries it.
     {"outside/o.ods"}},
    {"PseudoFileSystemsAreNotEntered",
     [](const TempTree& t) {
         // Links into /proc and /sys, and one to a file inside /proc, lead onto pseudo file
         // systems, so none of them is entered or listed.
         t.file("keep.txt");
         t.symlink("/proc", "procfs");
         t.symlink("/sys", "sysfs");
         t.symlink("/proc/version", "version.txt");
     },
     "*.*",
     {"keep.txt"}},
    {"OddFolderNamesAreNotEntered",
     [](const TempTree& t) {
         // A folder name with '?' or a control character is not entered. Non-ASCII letters and
         // spaces are fine, as HasOddCharacters below agrees.
         t.file("ok/fine.ods");
         t.file("what?/q.ods");
         t.file("ctl\x01name/c.ods");
         t.file("Ünïcødé 样本/u.ods");
     },
     "*.ods",
     {"ok/fine.ods", "Ünïcødé 样本/u.ods"}},
};

// The case's name becomes the test name, so a failure shows which tree it was.
INSTANTIATE_TEST_SUITE_P(Walk, CollectTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Names are bytes: a file or folder whose name is not UTF-8 is walked and listed like any
// other, and its path gives back exactly those bytes.
TEST(FolderWalk, NamesThatAreNotUtf8AreWalkedAndKeepTheirBytes) {
    // encodeFileName turns each collected path back into bytes, so the check covers the way back
    // to the disk and not just the QString.
    TempTree tree;
    tree.file("alt-\xe9t\xe9.ods");
    tree.file("bad\xff\xfe/b.ods");
    tree.file("\xe4rchiv/sub/\xc0\xaf.ods");
    QList<QByteArray> got;
    for (const QString& path : tsl::CollectFolderFiles(tree.root(), "*.ods")) {
        got << tsl::encodeFileName(path);
    }
    const QByteArray root = tsl::encodeFileName(tree.root());
    const QList<QByteArray> expected{root + "/alt-\xe9t\xe9.ods", root + "/bad\xff\xfe/b.ods",
                                     root + "/\xe4rchiv/sub/\xc0\xaf.ods"};
    EXPECT_EQ(QSet<QByteArray>(got.cbegin(), got.cend()),
              QSet<QByteArray>(expected.cbegin(), expected.cend()));
    // The count guards against a path collected twice, which the sets would hide.
    EXPECT_EQ(got.size(), 3);
}

// A link reached first is what carries the files of the folder it leads to.
TEST(FolderWalk, LinkedFolderFromOutsideIsListedOnceUnderItsFirstName) {
    // A second TempTree puts the linked folder wholly outside the walked tree, and both links lead
    // to it.
    TempTree outside;
    outside.file("o.ods");
    TempTree tree;
    tree.symlink(outside.root().toStdString(), "a/one");
    tree.symlink(outside.root().toStdString(), "b/two");
    const QStringList got = relative(tree, tsl::CollectFolderFiles(tree.root(), "*.ods"));
    // The names are walked in byte order: "a/one" comes first, on every machine.
    EXPECT_EQ(got, QStringList{"a/one/o.ods"});
}

// Each folder's names by their bytes, whatever order the directory holds them in; the level
// below after the level above, its folders in the order of their parents.
TEST(FolderWalk, NamesComeInByteOrderLevelByLevel) {
    // The files are created in scrambled order; the expected list is what byte order and level
    // order give together.
    TempTree tree;
    for (const char* name : {"\xff.ods", "z/b.ods", "\xfd.ods", "Z.ods", "a-b/c.ods", "z/A.ods",
                             "a/\xfe.ods", "a/b/deep.ods", "\xfe.ods", "a.ods"}) {
        tree.file(name);
    }
    QList<QByteArray> got;
    for (const QString& path : relative(tree, tsl::CollectFolderFiles(tree.root(), "*.ods"))) {
        got << tsl::encodeFileName(path);
    }
    // Upper-case 'Z' sorts before 'a', and bytes above 0x7F sort after both. Files in "a/" come
    // before those in "a-b/" because folder "a" sorts before "a-b", and "a/b/deep.ods" waits for
    // the next level.
    EXPECT_EQ(got,
              (QList<QByteArray>{"Z.ods", "a.ods", "\xfd.ods", "\xfe.ods", "\xff.ods", "a/\xfe.ods",
                                 "a-b/c.ods", "z/A.ods", "z/b.ods", "a/b/deep.ods"}));
    // FindFiles, which the sample files use, in the same order.
    QList<QByteArray> names;
    // FindFiles gives the bare names of the top folder only.
    for (const QString& name : tsl::FindFiles(tree.root(), "*.ods")) {
        names << tsl::encodeFileName(name);
    }
    EXPECT_EQ(names, (QList<QByteArray>{"Z.ods", "a.ods", "\xfd.ods", "\xfe.ods", "\xff.ods"}));
}

// A plain file that is a mount point of a pseudo file system is left out like one reached
// through a link, although its folder lies on an ordinary file system.
TEST(FolderWalk, AFileMountedFromAPseudoFileSystemIsLeftOut) {
    // Bind-mounting needs root, so the test cannot be set up otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting needs root";
    }
    TempTree tree;
    tree.file("plain.txt");
    tree.file("mounted.txt");
    tree.file("sub/also.txt");
    // The child does the mounting and the walk, and reports through its exit code: 0 for the right
    // list, 1 for a wrong one, 3 when the mount could not be made.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A mount namespace of its own: nothing is mounted where anyone else looks.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("/proc/version", tree.fsPath("mounted.txt").c_str(), nullptr, MS_BIND,
                    nullptr) != 0) {
            ::_exit(3);
        }
        // mounted.txt now shows /proc/version, a pseudo file, although the tree itself lies on an
        // ordinary file system.
        const QStringList got = relative(tree, tsl::CollectFolderFiles(tree.root(), "*.*"));
        ::_exit(got == QStringList{"plain.txt", "sub/also.txt"} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 3 means the namespace or the mount failed, not the walk.
    if (WEXITSTATUS(status) == 3) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the mounted pseudo file was listed";
}

TEST(FolderWalk, FolderListHoldsEachLevelAfterTheOneAbove) {
    TempTree tree;
    for (const char* f : {"p/q/r", "p/q2", "s/t/u/v", "w"}) {
        tree.folder(f);
    }
    // The list starts with the root, trailing slash included. GetSubDirectories2016 appends every
    // folder below it in place, and the test compares only the appended part.
    QStringList folders{tree.root() + "/"};
    ASSERT_TRUE(tsl::GetSubDirectories2016(folders));
    const QStringList rel = relative(tree, folders.mid(1));
    EXPECT_EQ(folders.first(), tree.root() + "/");
    EXPECT_EQ(asSet(rel),
              asSet({"p/", "s/", "w/", "p/q/", "p/q2/", "s/t/", "p/q/r/", "s/t/u/", "s/t/u/v/"}));
    // Depth never falls; within a depth the parents keep the order of the level above.
    for (qsizetype i = 1; i < rel.size(); ++i) {
        ASSERT_LE(rel[i - 1].count('/'), rel[i].count('/'));
        // Two neighbours at the same depth below the top must have their parents in the same
        // order. section('/', 0, -3) cuts off the last name and the trailing slash, so "p/q/r/"
        // gives "p/q" and then "p/q/". Top-level folders are skipped because their parent, the
        // root, is not in rel.
        if (rel[i - 1].count('/') == rel[i].count('/') && rel[i].count('/') > 1) {
            const QString pa = rel[i - 1].section('/', 0, -3) + "/";
            const QString pb = rel[i].section('/', 0, -3) + "/";
            EXPECT_LE(rel.indexOf(pa), rel.indexOf(pb));
        }
    }
    for (const QString& f : folders) {
        // Every entry, root included, ends in a slash and none holds a doubled one.
        EXPECT_TRUE(f.endsWith('/'));
        EXPECT_FALSE(f.contains("//"));
    }
}

TEST(FolderWalk, YieldsOncePerFolderAndPerSubfolderListed) {
    TempTree tree;
    tree.folder("a/b");
    tree.folder("c");
    int yields = 0;
    QStringList folders{tree.root() + "/"};
    // The yield here only counts and always lets the walk go on.
    ASSERT_TRUE(tsl::GetSubDirectories2016(folders, [&] {
        ++yields;
        return true;
    }));
    // 4 folders examined, 3 subfolders listed, 3 found folders joining the list.
    EXPECT_EQ(yields, 10);
}

TEST(FolderWalk, StopsWhenTheYieldSaysSo) {
    TempTree tree;
    tree.file("a/b/c.ods");
    int yields = 0;
    // The first call returns true (1 < 2) and the second returns false, so the walk stops before
    // it reaches a/b/c.ods. The count of 2 shows that no call came after the refusal.
    const QStringList got =
        tsl::CollectFolderFiles(tree.root(), "*.ods", [&] { return ++yields < 2; });
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(yields, 2);
}

TEST(FolderWalk, FolderThatVanishesDuringTheWalkContributesNothing) {
    TempTree tree;
    tree.file("keep/k.ods");
    tree.file("gone/g.ods");
    tree.file("gone/deeper/d.ods");
    // The fourth yield comes after both folders were found and before "gone" is listed
    // (or, when "keep" comes first, before "gone" is examined at all).
    int yields = 0;
    // At the fourth yield the folder "gone" is deleted while the walk is running.
    const QStringList got = relative(tree, tsl::CollectFolderFiles(tree.root(), "*.ods", [&] {
                                         if (++yields == 4) {
                                             std::filesystem::remove_all(tree.fsPath("gone"));
                                         }
                                         return true;
                                     }));
    EXPECT_FALSE(std::filesystem::exists(tree.fsPath("gone")));
    // Neither gone/g.ods nor gone/deeper/d.ods appears, and the walk still returns the rest
    // without failing.
    EXPECT_EQ(got, QStringList{"keep/k.ods"});
}

TEST(FolderWalk, ChosenProtectedFolderGivesNothingAndEndsQuietly) {
    // A protected folder chosen as the start gives an empty list rather than an error.
    EXPECT_TRUE(tsl::CollectFolderFiles("/proc", "*.*").isEmpty());
    EXPECT_TRUE(tsl::CollectFolderFiles("/sys/kernel", "*.*").isEmpty());
}

TEST(FolderWalk, MissingChosenFolderGivesNothing) {
    TempTree tree;
    // tree.path gives a path inside the tree that was never created.
    EXPECT_TRUE(tsl::CollectFolderFiles(tree.path("nowhere"), "*.*").isEmpty());
}

TEST(FolderWalk, UnreadableFolderContributesNothingAndTheRestIsScanned) {
    TempTree tree;
    tree.file("open/a.ods");
    tree.file("locked/b.ods");
    tree.file("locked/below/c.ods");
    tree.file("top.ods");
    // Mode 0000 denies listing, so b.ods and the deeper c.ods must both be missing while the walk
    // goes on elsewhere.
    tree.mode("locked", 0000);
    std::optional<QStringList> got;
    if (::geteuid() == 0) {
        // Root reads through any permission bits: check it as an ordinary user instead.
        got = asNobody([&] { return tsl::CollectFolderFiles(tree.root(), "*.ods"); });
        // An empty optional means the switch to nobody failed. The mode is restored first so the
        // folder is not left locked.
        if (!got) {
            tree.mode("locked", 0755);
            GTEST_SKIP() << "running as root and unable to switch to user nobody";
        }
    } else {
        got = tsl::CollectFolderFiles(tree.root(), "*.ods");
    }
    // The mode is restored before the check, so even a failed expectation leaves the tree
    // readable.
    tree.mode("locked", 0755);
    EXPECT_EQ(asSet(relative(tree, *got)), asSet({"top.ods", "open/a.ods"}));
}

// Whoever asks is told of each folder that could not be entered, with its reason.
TEST(FolderWalk, AFolderThatCannotBeEnteredIsToldToWhoeverAsks) {
    TempTree tree;
    tree.file("open/a.ods");
    tree.file("locked/b.ods");
    tree.file("top.ods");
    tree.mode("locked", 0000);
    const auto walk = [&] {
        QStringList refused;
        // This overload takes a list of patterns and no yield ({}). Its callback is given each
        // refused folder with its errno value.
        const QStringList files = tsl::CollectFolderFiles(
            tree.root(), QStringList{"*.ods"}, {}, [&](const QString& folder, int error) {
                refused << folder + ": " + QString::fromLocal8Bit(std::strerror(error));
            });
        // Files, a "--" marker and the refusals go into one list, so a single comparison checks
        // both and their order.
        return relative(tree, files) + QStringList{"--"} + refused;
    };
    const std::optional<QStringList> got = ::geteuid() == 0 ? asNobody(walk) : walk();
    tree.mode("locked", 0755);
    if (!got) {
        GTEST_SKIP() << "running as root and unable to switch to user nobody";
    }
    // top.ods comes before open/a.ods by level, and the refused folder is named without a trailing
    // slash.
    EXPECT_EQ(*got, (QStringList{"top.ods", "open/a.ods", "--",
                                 tree.path("locked") + ": Permission denied"}));
}

// make builds something in the tree and returns its path; expected is the OR of the tsl::kAttr
// bits that GetAttributes must report.
struct AttrCase {
    const char* name;
    std::function<QString(const TempTree&)> make;
    unsigned expected;
};

class AttributeTable : public ::testing::TestWithParam<AttrCase> {};

TEST_P(AttributeTable, MapsOntoTheFolderScanBits) {
    TempTree tree;
    const QString path = GetParam().make(tree);
    const tsl::Attributes a = tsl::GetAttributes(path);
    // The bits only count once ok says the path could be read.
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.bits, GetParam().expected);
}

// A regular file carries the archive bit and a dot name adds hidden. Mode 0444 adds read-only, and
// a folder has the directory bit without archive. A trailing slash does not lose the hidden bit of
// a dot name. A link keeps the archive bit of the file it leads to and adds the reparse-point bit.
const AttrCase kAttrCases[] = {
    {"PlainFileIsArchive",
     [](const TempTree& t) {
         t.file("a.ods");
         return t.path("a.ods");
     },
     tsl::kAttrArchive},
    {"DotFileIsHiddenArchive",
     [](const TempTree& t) {
         t.file(".a.ods");
         return t.path(".a.ods");
     },
     tsl::kAttrHidden | tsl::kAttrArchive},
    {"ReadOnlyDotFile",
     [](const TempTree& t) {
         t.file(".a.ods");
         t.mode(".a.ods", 0444);
         return t.path(".a.ods");
     },
     tsl::kAttrReadOnly | tsl::kAttrHidden | tsl::kAttrArchive},
    {"Folder",
     [](const TempTree& t) {
         t.folder("d");
         return t.path("d");
     },
     tsl::kAttrDirectory},
    {"HiddenFolderWithSlash",
     [](const TempTree& t) {
         t.folder(".d");
         return t.path(".d/");
     },
     tsl::kAttrHidden | tsl::kAttrDirectory},
    {"LinkToFile",
     [](const TempTree& t) {
         t.file("a.ods");
         t.symlink("a.ods", "l.ods");
         return t.path("l.ods");
     },
     tsl::kAttrArchive | tsl::kAttrReparsePoint},
};

INSTANTIATE_TEST_SUITE_P(Attributes, AttributeTable, ::testing::ValuesIn(kAttrCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FolderScanTests, ProtectionAndExistence) {
    // A trailing slash makes no difference to protection, and the root itself is not protected.
    EXPECT_TRUE(tsl::IsProtectedFolder("/proc"));
    EXPECT_TRUE(tsl::IsProtectedFolder("/sys/"));
    EXPECT_TRUE(tsl::IsProtectedFolder("/dev"));
    EXPECT_FALSE(tsl::IsProtectedFolder("/"));
    EXPECT_TRUE(tsl::GetAttributes("/proc").has(tsl::kAttrSystem));
    // Pseudo files, devices, the empty path and folders are all refused; only the plain f.ods
    // counts as an existing file.
    EXPECT_FALSE(tsl::IsExistingFile("/proc/version"));
    EXPECT_FALSE(tsl::IsExistingFile("/dev/null"));
    EXPECT_FALSE(tsl::IsExistingFile(""));
    TempTree tree;
    tree.file("f.ods");
    EXPECT_FALSE(tsl::IsProtectedFolder(tree.root()));
    EXPECT_TRUE(tsl::IsExistingFile(tree.path("f.ods")));
    EXPECT_FALSE(tsl::IsExistingFile(tree.root()));
    // IsDirectory accepts a trailing slash and says no to files and to missing paths.
    EXPECT_TRUE(tsl::IsDirectory(tree.root() + "/"));
    EXPECT_FALSE(tsl::IsDirectory(tree.path("f.ods")));
    EXPECT_FALSE(tsl::IsDirectory(tree.path("missing")));
}

TEST(FolderScanTests, OddCharacters) {
    // Letters from any script and spaces pass. '?', a tab and the code points 0x85, 0x7F and
    // 0xFFFD count as odd, while 0xA0 does not.
    EXPECT_FALSE(tsl::HasOddCharacters("Résumé 2024 样本"));
    EXPECT_TRUE(tsl::HasOddCharacters("a?b"));
    EXPECT_TRUE(tsl::HasOddCharacters(QString("tab\there")));
    EXPECT_TRUE(tsl::HasOddCharacters(QString(QChar(0x85))));
    EXPECT_TRUE(tsl::HasOddCharacters(QString(QChar(0x7F))));
    EXPECT_TRUE(tsl::HasOddCharacters(QString(QChar(0xFFFD))));
    EXPECT_FALSE(tsl::HasOddCharacters(QString(QChar(0xA0))));
}

TEST(FolderScanTests, FindFilesListsOneFolderOnly) {
    TempTree tree;
    tree.file("a.ods");
    tree.file("~b.ods");
    tree.file(".c.ods");
    tree.file("sub/d.ods");
    tree.folder("dir.ods");
    // Unlike the walk, FindFiles keeps names starting with '~' or '.' and gives bare names. It
    // stays out of sub and leaves out the folder whose name fits the pattern.
    EXPECT_EQ(asSet(tsl::FindFiles(tree.root(), "*.ods")), asSet({"a.ods", "~b.ods", ".c.ods"}));
    EXPECT_EQ(tsl::FindFiles(tree.root() + "/", "*.ods").size(), 3);
    EXPECT_TRUE(tsl::FindFiles(tree.path("missing"), "*.*").isEmpty());
}

TEST(FolderScanTests, JoinPathNeverDoublesTheSeparator) {
    EXPECT_EQ(tsl::JoinPath("/", "a"), "/a");
    EXPECT_EQ(tsl::JoinPath("/x", "a"), "/x/a");
    EXPECT_EQ(tsl::JoinPath("/x/", "a"), "/x/a");
    // An empty folder counts as the root, so the result still starts with exactly one slash.
    EXPECT_EQ(tsl::JoinPath("", "a"), "/a");
}

}  // namespace
