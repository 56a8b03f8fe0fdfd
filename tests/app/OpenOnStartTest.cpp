// `tessaloom FILE_OR_FOLDER...`: the names given are listed as a drop of them lists them;
// an option we do not know is one line, and Qt's own are left to Qt.
#include "WindowFixture.h"

#include "app/WindowCommandLine.h"
#include "app/lists/DragDrop.h"
#include "support/TempTree.h"

#include <QDir>

namespace tsl::test {
namespace {

// One command line and what `windowArguments` must make of it. `qtOptionsTaken` says whether Qt
// has already removed its own options from `args`. `problem` is the expected one-line message,
// empty when there is none.
struct ArgumentsCase {
    const char* name;
    QList<QByteArray> args;
    bool qtOptionsTaken;
    QStringList paths;  // relative ones as given from the current folder
    QString problem;
};

// Lets gtest print the case by its name.
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowArgumentsTable : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(WindowArgumentsTable, PathsOrTheOneLine) {
    const ArgumentsCase& c = GetParam();
    const WindowArguments got = windowArguments(c.args, c.qtOptionsTaken);
    EXPECT_EQ(got.problem, c.problem);
    // Paths are compared only when no problem is expected.
    if (c.problem.isEmpty()) {
        EXPECT_EQ(got.paths, c.paths);
    }
}

// Read once, at static initialisation; relative names in the table are expected to resolve against
// this folder.
const QString kHere = QDir::currentPath();

// The cases cover the parsing rules. "sub/../a.ods" collapses to kHere/a.ods, and a non-UTF-8 byte
// survives as one character of the name. --help and -V give no paths, while after -- and for a
// lone dash every argument is a name. Before Qt has taken its options, a single-dash option such
// as -platform is let through, but an unknown double-dash option is reported. After Qt, any dash
// option left is reported.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowArgumentsTable,
    ::testing::Values(
        ArgumentsCase{"none", {}, true, {}, {}},
        ArgumentsCase{
            "absolute kept", {"/d/a.ods", "/d/b c.xls"}, true, {"/d/a.ods", "/d/b c.xls"}, {}},
        ArgumentsCase{"relative from here",
                      {"sub/../a.ods", "./b.ods"},
                      true,
                      {kHere + "/a.ods", kHere + "/b.ods"},
                      {}},
        ArgumentsCase{"bytes that are not UTF-8 kept",
                      {"/d/caf\xe9.ods"},
                      true,
                      {QString("/d/caf") + QChar(0xDCE9) + ".ods"},
                      {}},
        ArgumentsCase{
            "help and version are no files", {"--help", "-V", "/d/a.ods"}, true, {"/d/a.ods"}, {}},
        ArgumentsCase{"after -- a dash is a name",
                      {"--", "/d/a.ods", "--bogus"},
                      true,
                      {"/d/a.ods", kHere + "/--bogus"},
                      {}},
        ArgumentsCase{"a lone dash is a name", {"-"}, true, {kHere + "/-"}, {}},
        ArgumentsCase{"unknown long option before Qt",
                      {"/d/a.ods", "--bogus"},
                      false,
                      {},
                      "tessaloom: unknown option '--bogus' (see tessaloom --help)"},
        ArgumentsCase{"a single dash may be Qt's before Qt",
                      {"-platform", "/d/a.ods"},
                      false,
                      {"/d/a.ods"},
                      {}},
        ArgumentsCase{"what Qt left with a dash is unknown",
                      {"-x"},
                      true,
                      {},
                      "tessaloom: unknown option '-x' (see tessaloom --help)"}));

using OpenOnStart = WindowTest;

// Two files and a folder, as the desktop hands them over: the files as given, the folder as
// its tree in byte order, level by level.
TEST_F(OpenOnStart, TwoFilesAndAFolderAreListedAsADropListsThem) {
    // The tree holds upper- and lower-case names and a subfolder, to check sort order and level
    // order.
    TempTree tree;
    tree.file("z.ods");
    tree.file("one/b.xlsx");
    tree.file("one/B.ods");
    tree.file("one/deeper/a.ods");
    tree.file("one/a.csv");
    tree.file("m.xls");
    // `QFile::encodeName` turns each path into local 8-bit bytes, as they would arrive in argv.
    const WindowArguments args =
        windowArguments({QFile::encodeName(tree.path("z.ods")), QFile::encodeName(tree.path("one")),
                         QFile::encodeName(tree.path("m.xls"))},
                        true);
    ASSERT_TRUE(args.problem.isEmpty());

    Form1& f = loadedForm();
    addDroppedPaths(f, args.paths);

    // The files keep their given order, and the folder is expanded in place. In byte order "B"
    // sorts before "a" and "b", so the folder's own files come as B.ods, a.csv, b.xlsx, and
    // deeper/a.ods follows one level down.
    EXPECT_EQ(
        texts(*f.listView1()),
        (QStringList{tree.path("z.ods"), tree.path("one/B.ods"), tree.path("one/a.csv"),
                     tree.path("one/b.xlsx"), tree.path("one/deeper/a.ods"), tree.path("m.xls")}));
    EXPECT_TRUE(errors.reports.empty());
}

}  // namespace
}  // namespace tsl::test
