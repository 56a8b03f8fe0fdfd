// The results list's "Save with where found…": the last run's results as the user left them,
// in the command line's csv or jsonl, with each file's position in the list at that run.
#include "ResultsWindowFixture.h"

#include "app/lists/ListContextMenus.h"
#include "app/lists/SaveWithWhereFound.h"

#include <QAction>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <memory>

namespace tsl::results_test {
namespace {

using Kind = test::ScriptedDialogs::Kind;

const QString kEntry = QStringLiteral("Save with where found\u2026");

class SaveWithWhereFoundTest : public ResultsWindowTest {
protected:
    // Three files in the list: the second holds no address, the third two sheets, so that
    // file positions, sheet numbers and names all differ from row to row.
    Form1& ranForm() {
        suite.addWorkbook("/w/first.ods", {{{"ann@example.com", "x"}, {"", "bo@example.org"}}},
                          {"People"});
        suite.addWorkbook("/w/empty.ods", {{{"nothing here"}}});
        suite.addWorkbook("/w/a, \"quoted\".xlsx",
                          {{{"cy@example.net"}},
                           {{"", "", ""}, {"", "", "ann@example.com"}},
                           {{"", "dee@example.com"}}},
                          {"One", "Two", "Three"});
        Form1& f = loadedForm();
        for (const char* p : {"/w/first.ods", "/w/empty.ods", "/w/a, \"quoted\".xlsx"}) {
            f.AddFileToList(p);
        }
        f.pushButton(2)->click();
        dialogs.calls.clear();  // the run's own "Done."
        return f;
    }

    void trigger(Form1& f) {
        std::unique_ptr<QMenu> menu(buildResultsMenu(f, &f));
        for (QAction* a : menu->actions()) {
            if (a->text() == kEntry) {
                ASSERT_TRUE(a->isEnabled());
                a->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry";
    }
};

TEST_F(SaveWithWhereFoundTest, WritesTheCommandLinesCsvLessTheRemovedAddresses) {
    Form1& f = ranForm();
    ASSERT_EQ(test::texts(*f.listView2()), (QStringList{"ann@example.com", "bo@example.org",
                                                        "cy@example.net", "dee@example.com"}));
    f.listView2()->removeAt(2);                   // bo@example.org, removed by the user
    const QString path = work.filePath("found");  // neither .csv nor .jsonl: the type decides
    dialogs.saveAnswers.push_back({{path}, {}});

    trigger(f);

    EXPECT_EQ(contentOf(path),
              "address,file,path,sheet,sheet_name,cell,row,column,where\r\n"
              "ann@example.com,1,/w/first.ods,1,People,A1,1,1,cell\r\n"
              "cy@example.net,3,\"/w/a, \"\"quoted\"\".xlsx\",1,One,A1,1,1,cell\r\n"
              "dee@example.com,3,\"/w/a, \"\"quoted\"\".xlsx\",3,Three,B1,1,2,cell\r\n");
    ASSERT_EQ(dialogs.calls.size(), 1u);  // the save dialog only
    EXPECT_EQ(dialogs.calls[0].kind, Kind::SaveFile);
    ASSERT_EQ(dialogs.calls[0].filters.size(), 2);
    EXPECT_EQ(dialogs.calls[0].filters[0].patterns, QStringList{"*.csv"});
    EXPECT_EQ(dialogs.calls[0].filters[1].patterns, QStringList{"*.jsonl"});
    EXPECT_EQ(f.pointer().state(), Pointer::Default);
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(f.ResultCount(), 3);  // the list itself is left as it was
}

TEST_F(SaveWithWhereFoundTest, JsonlByTheChosenTypeAndRememberedForTheNextSave) {
    Form1& f = ranForm();
    const QString path = work.filePath("found");
    dialogs.saveAnswers.push_back({{path}, 1});
    trigger(f);

    const QList<QByteArray> lines = contentOf(path).split('\n');
    ASSERT_EQ(lines.size(), 5);  // four records, then the empty rest after the last LF
    EXPECT_TRUE(lines[4].isEmpty());
    const QJsonObject last = QJsonDocument::fromJson(lines[3]).object();
    EXPECT_EQ(last.value("address").toString(), "dee@example.com");
    EXPECT_EQ(last.value("file").toInt(), 3);
    EXPECT_EQ(last.value("path").toString(), "/w/a, \"quoted\".xlsx");
    EXPECT_EQ(last.value("sheet").toInt(), 3);
    EXPECT_EQ(last.value("sheet_name").toString(), "Three");
    EXPECT_EQ(last.value("cell").toString(), "B1");
    EXPECT_EQ(last.value("where").toString(), "cell");
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(second.value("cell").toString(), "B2");
    EXPECT_EQ(second.value("row").toInt(), 2);

    // The next save opens with the type chosen last.
    dialogs.saveAnswers.push_back({{}, {}});
    trigger(f);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].selectedFilter, 1);
    EXPECT_TRUE(errors.reports.empty());
}

TEST(SaveWithWhereFoundFormat, NameEndingDecidesElseTheType) {
    EXPECT_TRUE(savesAsJsonl("/d/out.jsonl", 0));
    EXPECT_TRUE(savesAsJsonl("/d/OUT.JSONL", 0));
    EXPECT_FALSE(savesAsJsonl("/d/out.csv", 1));
    EXPECT_FALSE(savesAsJsonl("/d/out", 0));
    EXPECT_TRUE(savesAsJsonl("/d/out", 1));
    EXPECT_FALSE(savesAsJsonl("/d/out.jsonl.txt", 0));
}

TEST_F(SaveWithWhereFoundTest, AnOldFileIsKeptWhenNotOverwrittenOrWhenTheSaveFails) {
    Form1& f = ranForm();
    const QString path = work.filePath("old.csv");
    putFile(path, "old");

    dialogs.saveAnswers.push_back({{path}, {}});
    dialogs.yesNo.push_back(false);
    trigger(f);
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_TRUE(errors.reports.empty());

    // Cancelled: nothing asked, nothing written.
    dialogs.saveAnswers.push_back({{}, {}});
    trigger(f);
    EXPECT_EQ(dialogs.calls.size(), 3u);

    // A folder that is not there: one report, nothing left behind.
    dialogs.saveAnswers.push_back({{work.filePath("none/out.csv")}, {}});
    trigger(f);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].location, "Form1.SaveWithWhereFound");
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.csv"});
    EXPECT_EQ(f.pointer().state(), Pointer::Default);

    dialogs.saveAnswers.push_back({{path}, {}});
    dialogs.yesNo.push_back(true);
    trigger(f);
    EXPECT_TRUE(contentOf(path).startsWith("address,file,path,"));
    EXPECT_EQ(errors.reports.size(), 1u);
}

TEST_F(SaveWithWhereFoundTest, DisabledWithNoResults) {
    Form1& f = loadedForm();
    std::unique_ptr<QMenu> menu(buildResultsMenu(f, &f));
    bool seen = false;
    for (QAction* a : menu->actions()) {
        if (a->text() == kEntry) {
            seen = true;
            EXPECT_FALSE(a->isEnabled());
        }
    }
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tsl::results_test
