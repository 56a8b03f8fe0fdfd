/*
 * Drives the window's Add button through scripted open-file dialogs and checks three things: what
 * the dialog is asked, what the file list gains, and which messages appear. Each test queues one
 * answer in dialogs.openAnswers for every button press, so the number of queued answers must match
 * the number of presses. An empty answer stands for a cancelled dialog. The size test builds
 * selections whose joined one-string form lands exactly on kDialogResultLimit, or one past it.
 */
#include "WindowFixture.h"

#include "filelist/DialogSelection.h"

namespace tsl::test {
namespace {

using AddFiles = WindowTest;
using Kind = ScriptedDialogs::Kind;

// Button 1 is the Add button. The click runs the open-file dialog, which takes the next queued
// answer.
void pressAdd(Form1& f) {
    QTest::mouseClick(f.pushButton(1), Qt::LeftButton);
}

TEST_F(AddFiles, DialogShowsTitleFiltersAndStartsOnTheSpreadsheetChoice) {
    Form1& f = loadedForm();
    dialogs.openAnswers.push_back({});
    pressAdd(f);
    const auto opened = dialogs.callsOf(Kind::OpenFiles);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title, "Add File(s) - Hold Ctrl to select multiple files");
    ASSERT_EQ(opened[0].filters.size(), 2);
    EXPECT_EQ(opened[0].filters[0].text, "LibreOffice Calc Spreadsheets (*.ods;*.ots;*.sxc;*.stc)");
    EXPECT_EQ(opened[0].filters[0].patterns, QStringList({"*.ods", "*.ots", "*.sxc", "*.stc"}));
    EXPECT_EQ(opened[0].filters[1].text, "All Files (*.*)");
    EXPECT_EQ(opened[0].selectedFilter, 0);
    EXPECT_EQ(opened[0].owner, &f);
    // Cancelled: nothing added, nothing shown.
    EXPECT_EQ(f.FileCount(), 0);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(AddFiles, TheFilterChoiceIsKeptBetweenShowings) {
    Form1& f = loadedForm();
    // Picks "/d/a.txt" with the second filter (index 1). The next showing must start on that
    // filter, and the form's dialog object keeps it.
    dialogs.openAnswers.push_back({{"/d/a.txt"}, 1});
    dialogs.openAnswers.push_back({});
    pressAdd(f);
    pressAdd(f);
    const auto opened = dialogs.callsOf(Kind::OpenFiles);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].selectedFilter, 1);
    EXPECT_EQ(f.commonDialog1().filterIndex, 1);
}

TEST_F(AddFiles, ChosenFilesBecomeEntriesInTheDialogsOrder) {
    Form1& f = loadedForm();
    // The entry added first shows that chosen files are appended after what is already listed. It
    // also shows that a path already present is added again, not skipped.
    f.AddFileToList("/data/b.ods");
    dialogs.openAnswers.push_back({{"/data/c.ods", "/data/a.ods", "/data/b.ods"}, {}});
    dialogs.openAnswers.push_back({{"/x y/one file.ods"}, {}});
    dialogs.openAnswers.push_back({{"/r1.ods", "/r2.ods"}, {}});
    pressAdd(f);
    pressAdd(f);
    pressAdd(f);
    EXPECT_EQ(texts(*f.listView1()),
              QStringList({"/data/b.ods", "/data/c.ods", "/data/a.ods", "/data/b.ods",
                           "/x y/one file.ods", "/r1.ods", "/r2.ods"}));
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(errors.reports.empty());
}

// Names of `length` characters in folder "/d", enough of them that the one-string answer
// (folder, then NUL and name for each) has exactly `total` characters.
QStringList selectionOfLength(qsizetype total) {
    const QString folder = "/d";
    QStringList paths;
    qsizetype length = folder.size();
    int i = 0;
    // Worked case: a total of 20 starts with length 2 for "/d" and leaves room 17 after the NUL.
    // The name "00000_" is padded with 'n' to 17 characters, and adding 1 + 17 reaches exactly 20.
    // Names are capped at 200 characters, so large totals need many names, and the numbered prefix
    // keeps them distinct.
    while (length < total) {
        const qsizetype room = total - length - 1;  // after the NUL
        const qsizetype nameLength = std::min<qsizetype>(room, 200);
        QString name = QStringLiteral("%1_").arg(i++, 5, 10, QLatin1Char('0'));
        name += QString(std::max<qsizetype>(0, nameLength - name.size()), 'n');
        name.truncate(nameLength);
        paths << folder + "/" + name;
        length += 1 + name.size();
    }
    return paths;
}

TEST_F(AddFiles, TooManyFilesAreRefusedWithTheMessageAndNothingIsAdded) {
    Form1& f = loadedForm();
    const QStringList fits = selectionOfLength(kDialogResultLimit);
    const QStringList tooMany = selectionOfLength(kDialogResultLimit + 1);
    // Checks the helper itself: if the joined sizes were off, the refusal test below would prove
    // nothing.
    ASSERT_EQ(selectionResultString(fits).size(), kDialogResultLimit);
    ASSERT_EQ(selectionResultString(tooMany).size(), kDialogResultLimit + 1);

    dialogs.openAnswers.push_back({tooMany, {}});
    pressAdd(f);
    EXPECT_EQ(f.FileCount(), 0);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Tessaloom");
    EXPECT_EQ(messages[0].text,
              "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" "
              "button.");
    EXPECT_EQ(messages[0].icon, MessageIcon::None);

    dialogs.openAnswers.push_back({fits, {}});
    pressAdd(f);
    // FileAt counts from 1, so index 1 is the first chosen path. The message count stays at one,
    // so an accepted selection shows nothing new.
    EXPECT_EQ(f.FileCount(), fits.size());
    EXPECT_EQ(f.FileAt(1), fits.first());
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

}  // namespace
}  // namespace tsl::test
