// A result's tool tip says where the address was found: file, sheet and cell.
#include "WindowFixture.h"

#include <QHelpEvent>
#include <QToolTip>

namespace tsl::test {
namespace {

// Where the one address is placed: sheet and row count from 0, the column is a 0-based index, and
// cell is the name the tip must show.
struct Place {
    const char* name;
    size_t sheet;  // from 0
    size_t row;    // from 0
    size_t column;
    const char* cell;
};

// Prints only the case name, so gtest output names the parameter readably.
void PrintTo(const Place& p, std::ostream* os) {
    *os << p.name;
}

// Three sheets, the second with a name that needs more than ASCII; one address per sheet
// at the place under test, other cells without addresses.
class ResultToolTip : public WindowTest, public ::testing::WithParamInterface<Place> {};

TEST_P(ResultToolTip, NamesFileSheetAndCell) {
    const Place& p = GetParam();
    std::vector<FakeSheet> sheets(3);
    FakeSheet& sheet = sheets[p.sheet];
    // The sheet's rows and the target row are grown just enough to reach the target cell.
    sheet.resize(p.row + 1);
    sheet[p.row].resize(p.column + 1);
    // The cell holds text around the address, and the tip must show only the address, with its
    // case unchanged.
    sheet[p.row][p.column] = "Mail: Ann@Example.com.";
    // Row 0 gets at least one cell; A1 gets text without an address unless A1 is the target.
    sheet[0].resize(std::max<size_t>(sheet[0].size(), 1));
    if (p.row > 0 || p.column > 0) {
        sheet[0][0] = "no address here";
    }
    const QString path = "/data/Kontakte 2024/adressen.ods";
    suite.addWorkbook(path, sheets, {"Summary", QString::fromUtf8("Übersicht & «Köln»"), "Z"});
    Form1& f = loadedForm();
    f.AddFileToList(path);
    f.pushButton(2)->click();

    ASSERT_EQ(f.ResultCount(), 1);
    const QString sheetName = QStringList{"Summary", QString::fromUtf8("Übersicht & «Köln»"),
                                          "Z"}[static_cast<qsizetype>(p.sheet)];
    // Column index 25 gives Z, 26 gives AA and 27 gives AB; row index 1199 gives row 1200.
    EXPECT_EQ(f.listView2()->toolTipAt(1), "Ann@Example.com\nFile: " + path +
                                               "\nSheet: " + sheetName +
                                               "\nCell: " + QString::fromLatin1(p.cell));
}

INSTANTIATE_TEST_SUITE_P(Places, ResultToolTip,
                         ::testing::Values(Place{"FirstCell", 0, 0, 0, "A1"},
                                           Place{"ColumnZ", 1, 4, 25, "Z5"},
                                           Place{"ColumnAA", 2, 0, 26, "AA1"},
                                           Place{"ColumnAB", 1, 2, 27, "AB3"},
                                           Place{"FarRow", 0, 1199, 1, "B1200"}),
                         [](const auto& p) { return std::string(p.param.name); });

// What a user sees: hovering the entry shows the tool tip, where the list's own hint shows
// elsewhere.
using ResultToolTipShown = WindowTest;

TEST_F(ResultToolTipShown, HoveringAnEntryShowsWhereItWasFound) {
    // The second sheet's address sits in row 1, column index 2, so the tip must name cell C2 on
    // "More".
    suite.addWorkbook("/w/book.ods", {{{"x", "first@example.org"}}, {{}, {"", "", "b@c.de"}}},
                      {"People", "More"});
    Form1& f = loadedForm();
    f.AddFileToList("/w/book.ods");
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, kWaitBoundMs));
    f.pushButton(2)->click();
    ASSERT_EQ(f.ResultCount(), 2);

    ReportList* list = f.listView2();
    const QPoint at = list->rowRect(2).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    // The tool-tip event is sent straight to the viewport, as a hover would.
    QCoreApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "b@c.de\nFile: /w/book.ods\nSheet: More\nCell: C2");
    // The tip is hidden again so it does not stay on screen.
    QToolTip::hideText();
}

TEST_F(ResultToolTipShown, WithoutAPlaceTheTipIsTheTextAlone) {
    Form1& f = loadedForm();
    // A result added by hand has no place, so its tip is the address alone.
    f.appendResult("typed@example.org");
    f.AddFileToList("/a/very/long/path/book.ods");
    EXPECT_EQ(f.listView2()->toolTipAt(1), "typed@example.org");
    // The file list's tip is the file's full path.
    EXPECT_EQ(f.listView1()->toolTipAt(1), "/a/very/long/path/book.ods");
}

}  // namespace
}  // namespace tsl::test
