/*
 * Checks NormalizePath, which collapses runs of separators by the rules of a chosen path style. It
 * also checks the pair selectionResultString and pathsFromSelectionResult, which turn a list of
 * picked paths into one dialog result string and back. A single path passes through both
 * unchanged. Several paths become their folder followed by each name, with NUL characters between
 * them, and are rebuilt in the same order.
 */
#include "filelist/DialogSelection.h"
#include "filelist/NormalizePath.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

struct Case {
    const char* input;
    const char* expected;
};

// Written with "/" for readability; the Windows cases swap in "\".
QString win(const char* s) {
    return QString::fromLatin1(s).replace('/', '\\');
}

TEST(NormalizePath, WindowsStyleHalvesPairsAndKeepsANetworkPrefix) {
    // Inside a path each pair of separators becomes one, so three become two. A leading run always
    // ends as exactly two, which is why "/a" gains one.
    const Case cases[] = {
        {"C://book.ods", "C:/book.ods"},
        {"C://a///b", "C:/a//b"},
        {"///srv/x", "//srv/x"},
        {"//srv/share//book.ods", "//srv/share/book.ods"},
        {"/a", "//a"},
        {"/", "//"},
        {"////", "//"},
        {"", ""},
        {"plain.ods", "plain.ods"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizePath(win(c.input), PathStyle::Windows), win(c.expected)) << c.input;
    }
    // The other platform's separator is an ordinary character there.
    EXPECT_EQ(NormalizePath("C://x", PathStyle::Windows), "C://x");
}

TEST(NormalizePath, PosixStyleLeavesOneLeadingSeparator) {
    // Inner runs are halved as on Windows, but a leading run ends as a single separator, and
    // backslashes are ordinary characters.
    const Case cases[] = {
        {"/home//book.ods", "/home/book.ods"},
        {"/a///b", "/a//b"},
        {"//book.ods", "/book.ods"},
        {"///srv/x", "/srv/x"},
        {"/", "/"},
        {"////", "/"},
        {"", ""},
        {"rel//x", "rel/x"},
        {"C:\\\\x", "C:\\\\x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizePath(c.input, PathStyle::Posix), c.expected) << c.input;
    }
    // Without a style the native one is used.
    EXPECT_EQ(NormalizePath("//x"), NormalizePath("//x", kNativePathStyle));
}

TEST(DialogSelection, OnePathIsTakenAsItIs) {
    EXPECT_EQ(selectionResultString({}), QString());
    // An empty list gives a null string, and a null string gives back an empty list.
    EXPECT_EQ(pathsFromSelectionResult(QString()), QStringList());
    const QString odd = "/data//one.ods";
    // A single path, even one with a doubled slash, is not normalised.
    EXPECT_EQ(selectionResultString({odd}), odd);
    EXPECT_EQ(pathsFromSelectionResult(odd), QStringList({odd}));
}

TEST(DialogSelection, FolderAndNamesJoinedAndNormalisedInOrder) {
    const QChar nul(0);
    const QString posix = selectionResultString({"/data/c.ods", "/data/a.ods"}, PathStyle::Posix);
    // The names keep the order given, c before a, and are not sorted.
    EXPECT_EQ(posix, QString("/data") + nul + "c.ods" + nul + "a.ods");
    EXPECT_EQ(pathsFromSelectionResult(posix, PathStyle::Posix),
              QStringList({"/data/c.ods", "/data/a.ods"}));

    const QString root = selectionResultString({"/a.ods", "/b.ods"}, PathStyle::Posix);
    // At the root the folder is "/" alone, and joining back does not double the slash.
    EXPECT_EQ(root, QString("/") + nul + "a.ods" + nul + "b.ods");
    EXPECT_EQ(pathsFromSelectionResult(root, PathStyle::Posix), QStringList({"/a.ods", "/b.ods"}));

    // The drive root and network folders of the Windows dialog.
    const QString drive = QString("C:\\") + nul + "x.ods" + nul + "y.ods";
    EXPECT_EQ(pathsFromSelectionResult(drive, PathStyle::Windows),
              QStringList({"C:\\x.ods", "C:\\y.ods"}));
    // Built from paths, a drive-root folder keeps its trailing backslash.
    EXPECT_EQ(selectionResultString({"C:\\x.ods", "C:\\y.ods"}, PathStyle::Windows), drive);
    const QString share = QString("\\\\srv\\share") + nul + "x.ods" + nul + "y.ods";
    EXPECT_EQ(pathsFromSelectionResult(share, PathStyle::Windows),
              QStringList({"\\\\srv\\share\\x.ods", "\\\\srv\\share\\y.ods"}));
    const QString data = QString("C:\\data") + nul + "1.ods" + nul + "2.ods" + nul + "3.ods";
    EXPECT_EQ(pathsFromSelectionResult(data, PathStyle::Windows),
              QStringList({"C:\\data\\1.ods", "C:\\data\\2.ods", "C:\\data\\3.ods"}));
}

}  // namespace
}  // namespace tsl
