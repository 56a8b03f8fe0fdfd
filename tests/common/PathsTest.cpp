/*
 * Tests how data and library files are found from the program folder. A file beside the programs
 * wins; otherwise the installed copy is used; when neither exists, the path beside the programs
 * comes back. The fixture points the program folder at bin/ of a temporary tree and clears it
 * again afterwards.
 */
#include "common/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

namespace {

using tsl::test::TempTree;

// A prefix laid out as an installed copy: <root>/bin holds the programs.
class ProgramFiles : public ::testing::Test {
protected:
    ProgramFiles() { tsl::setProgramFolder(tree.path("bin")); }
    // Reset so that no later test resolves files against this tree.
    ~ProgramFiles() override { tsl::setProgramFolder(QString()); }

    // The macro is a path relative to bin/, so data(x) is where an installed x lives as seen from
    // the programs.
    static QString data(const QString& relative) {
        return QStringLiteral(TESSALOOM_DATA_FROM_BIN "/") + relative;
    }
    static QString lib(const QString& relative) {
        return QStringLiteral(TESSALOOM_LIB_FROM_BIN "/") + relative;
    }
    // A path under bin/, the way the program reaches it ("bin/../share/..." made plain).
    QString at(const QString& fromBin) const {
        // cleanPath folds the ../ of the relative install path, so the result compares equal to
        // what the lookups return.
        return QDir::cleanPath(tree.path("bin/") + fromBin);
    }
    void make(const QString& fromBin) const {
        tree.file(QDir::cleanPath(QStringLiteral("bin/") + fromBin).toStdString());
    }

    TempTree tree;
};

TEST_F(ProgramFiles, InstalledFolderIsNotBesideThePrograms) {
    EXPECT_NE(at(data("x")), at("x"));
    EXPECT_NE(at(lib("x")), at("x"));
    EXPECT_TRUE(at(data("x")).startsWith(tree.root() + "/")) << at(data("x")).toStdString();
    EXPECT_TRUE(at(lib("x")).startsWith(tree.root() + "/")) << at(lib("x")).toStdString();
}

TEST_F(ProgramFiles, BesideFirstThenInstalledElseBeside) {
    using Find = std::function<QString(const QString&)>;
    const Find dataFile = tsl::dataFile;
    const Find libFile = tsl::libFile;
    struct Row {
        const char* name;
        Find find;
        QString relative;
        QStringList present;  // relative to bin/
        QString expected;     // relative to bin/
    };
    // A folder counts as present when something is inside it. A folder beside the programs that
    // lacks the file does not win. Data and library lookups never look in each other's install
    // folder.
    const Row rows[] = {
        {"only beside", dataFile, "HAND-M.CUR", {"HAND-M.CUR"}, "HAND-M.CUR"},
        {"only installed", dataFile, "HAND-M.CUR", {data("HAND-M.CUR")}, data("HAND-M.CUR")},
        {"both: beside wins", dataFile, "drag.ico", {"drag.ico", data("drag.ico")}, "drag.ico"},
        {"neither", dataFile, "drag.ico", {}, "drag.ico"},
        {"installed folder", dataFile, "Samples", {data("Samples/a.ods")}, data("Samples")},
        {"own skin beside a copy", dataFile, "x/o.cjs", {"x/o.cjs", data("x/o.cjs")}, "x/o.cjs"},
        {"skin folder beside without the file",
         dataFile,
         "x/o.cjs",
         {"x/y", data("x/o.cjs")},
         data("x/o.cjs")},
        {"data is not looked up as a library", dataFile, "c/x.so", {lib("c/x.so")}, "c/x.so"},
        {"installed library", libFile, "c/x.so", {lib("c/x.so")}, lib("c/x.so")},
        {"library beside", libFile, "c/x.so", {"c/x.so", lib("c/x.so")}, "c/x.so"},
        {"library is not looked up as data", libFile, "c/x.so", {data("c/x.so")}, "c/x.so"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets its own tree, so files made for one row cannot satisfy another row's
        // lookup.
        TempTree fresh;
        tsl::setProgramFolder(fresh.path("bin"));
        QDir().mkpath(fresh.path("bin"));
        for (const QString& p : r.present) {
            fresh.file(QDir::cleanPath(QStringLiteral("bin/") + p).toStdString());
        }
        const QString expected = QDir::cleanPath(fresh.path("bin/") + r.expected);
        EXPECT_EQ(r.find(r.relative), expected);
    }
}

TEST_F(ProgramFiles, InstalledPathHasNoDotDot) {
    make(data("Samples/a.ods"));
    const QString found = tsl::dataFile("Samples");
    EXPECT_EQ(found, at(data("Samples")));
    // The installed path must come back cleaned, with no /../ left over from the relative install
    // folder.
    EXPECT_FALSE(found.contains("/../")) << found.toStdString();
}

// A file and a folder both count; a missing path and an empty string do not.
TEST(PathExists, FilesAndFoldersButNothingElse) {
    TempTree t;
    t.file("f.txt");
    EXPECT_TRUE(tsl::PathExists(t.path("f.txt")));
    EXPECT_TRUE(tsl::PathExists(t.root()));
    EXPECT_FALSE(tsl::PathExists(t.path("missing")));
    EXPECT_FALSE(tsl::PathExists(QString()));
}

}  // namespace
