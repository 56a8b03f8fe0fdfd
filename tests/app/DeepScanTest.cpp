// The file list's "Also search ..." entry: remembered in DeepScan, read by the next run, and
// the results' tool tips say where each address was found; its "international addresses"
// entry beside it, remembered in International and read by the next run.
#include "WindowFixture.h"

#include "app/lists/ListContextMenus.h"
#include "common/Settings.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace tsl::test {
namespace {

const QString kEntry = QStringLiteral("Also search links, notes, text boxes, headers and footers");

// The entry of the file list's context menu, built as a right click builds it.
struct MenuEntry {
    std::unique_ptr<QMenu> menu;
    QAction* action = nullptr;
};

MenuEntry menuEntry(Form1& f, const QString& text) {
    MenuEntry e{std::unique_ptr<QMenu>(buildFileListMenu(f, &f))};
    for (QAction* a : e.menu->actions()) {
        if (a->text() == text) {
            e.action = a;
        }
    }
    return e;
}

MenuEntry deepScanEntry(Form1& f) {
    return menuEntry(f, kEntry);
}

using DeepScanEntry = WindowTest;

TEST_F(DeepScanEntry, IsOffByDefaultAndRememberedWhenChecked) {
    Form1& f = loadedForm();
    MenuEntry entry = deepScanEntry(f);
    ASSERT_NE(entry.action, nullptr);
    EXPECT_EQ(f.listView1()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(entry.action->isCheckable());
    EXPECT_FALSE(entry.action->isChecked());

    entry.action->trigger();
    EXPECT_EQ(settings::read("DeepScan"), "1");
    entry = {};
    form.reset();
    EXPECT_TRUE(deepScanEntry(loadedForm()).action->isChecked());

    deepScanEntry(*form).action->trigger();
    EXPECT_EQ(settings::read("DeepScan"), "0");
}

// One sheet: a cell text, then a link and a note on other cells, a text box, header, footer.
class DeepRun : public WindowTest {
protected:
    Form1& runOn(bool deep) {
        const QString path = "/w/deep.ods";
        suite.addWorkbook(path, {{{"ann@example.com", "Contact us", "see note"}}}, {"People"});
        suite.addDeepContent(
            path, 0,
            {{0, 1, "dev@example.org", Place::Link}, {0, 2, "ask jane@example.net", Place::Note}},
            {{3, 3, "box@example.com", Place::Shape},
             {-1, -1, "head@example.com", Place::Header},
             {-1, -1, "foot@example.com", Place::Footer}});
        settings::write("DeepScan", deep ? "1" : "0");
        Form1& f = loadedForm();
        f.AddFileToList(path);
        f.pushButton(2)->click();
        return f;
    }
};

TEST_F(DeepRun, OffFindsTheCellTextsOnly) {
    Form1& f = runOn(false);
    EXPECT_EQ(texts(*f.listView2()), QStringList{"ann@example.com"});
}

TEST_F(DeepRun, OnFindsEveryPlaceAndTheToolTipsSayWhere) {
    Form1& f = runOn(true);
    const QStringList found{"ann@example.com", "dev@example.org",  "jane@example.net",
                            "box@example.com", "head@example.com", "foot@example.com"};
    ASSERT_EQ(texts(*f.listView2()), found);
    const QStringList where{"Cell: A1", "Link in cell B1", "Note on cell C1",
                            "Text box", "Header",          "Footer"};
    for (int i = 0; i < found.size(); ++i) {
        EXPECT_EQ(f.listView2()->toolTipAt(i + 1),
                  found[i] + "\nFile: /w/deep.ods\nSheet: People\n" + where[i]);
    }
}

const QString kInternationalEntry =
    QStringLiteral("Also accept international addresses (letters beyond ASCII)");

using InternationalEntry = WindowTest;

TEST_F(InternationalEntry, FollowsTheDeepEntryIsOffByDefaultAndRememberedWhenChecked) {
    Form1& f = loadedForm();
    MenuEntry entry = menuEntry(f, kInternationalEntry);
    ASSERT_NE(entry.action, nullptr);
    const QList<QAction*> actions = entry.menu->actions();
    const qsizetype at = actions.indexOf(entry.action);
    ASSERT_GT(at, 0);
    EXPECT_EQ(actions[at - 1]->text(), kEntry);
    EXPECT_TRUE(entry.action->isCheckable());
    EXPECT_FALSE(entry.action->isChecked());

    entry.action->trigger();
    EXPECT_EQ(settings::read("International"), "1");
    EXPECT_EQ(settings::read("DeepScan", "0"), "0");  // each entry its own setting
    entry = {};
    form.reset();
    EXPECT_TRUE(menuEntry(loadedForm(), kInternationalEntry).action->isChecked());
    EXPECT_FALSE(deepScanEntry(*form).action->isChecked());

    menuEntry(*form, kInternationalEntry).action->trigger();
    EXPECT_EQ(settings::read("International"), "0");
}

// Addresses with letters beyond ASCII in the local part and in the domain, beside a plain one.
class InternationalRun : public WindowTest {
protected:
    Form1& runWith(bool international) {
        const QString path = "/w/contacts.ods";
        suite.addWorkbook(path,
                          {{{"j\u00f8rgen@example.dk", "plain@example.com"},
                            {"info@m\u00fcller.de", "J\u00d8RGEN@example.dk"}}},
                          {"Kontakter"});
        settings::write("International", international ? "1" : "0");
        Form1& f = loadedForm();
        f.AddFileToList(path);
        f.pushButton(2)->click();
        return f;
    }
};

TEST_F(InternationalRun, OffFindsTheAsciiAddressOnly) {
    EXPECT_EQ(texts(*runWith(false).listView2()), QStringList{"plain@example.com"});
}

TEST_F(InternationalRun, OnFindsThemAsWrittenOncePerAddress) {
    EXPECT_EQ(texts(*runWith(true).listView2()),
              (QStringList{"j\u00f8rgen@example.dk", "plain@example.com", "info@m\u00fcller.de"}));
}

}  // namespace
}  // namespace tsl::test
