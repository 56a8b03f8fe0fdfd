/*
 * Parameterised tests drive the results window's two save buttons, 6 and 3, and check the bytes
 * each writes: one address per CRLF line, or all addresses comma-joined on one CRLF line. Each
 * test loads the form, queues answers for the save dialog and the yes/no question in the fixture's
 * scripted dialogs, clicks the button, then checks the file, the recorded dialog calls, the
 * pointer state and the error reports. Zero-delay timers set before the click can only fire if the
 * save processes events while it runs, so they observe or disturb the window mid-save. Both
 * buttons must pass the same suite, except for their file layout and the location their errors
 * name.
 */
#include "ResultsWindowFixture.h"

#include <QDir>
#include <QTimer>

namespace tsl::results_test {
namespace {

using Kind = test::ScriptedDialogs::Kind;

// One save button under test: its number, the location its error reports name, and the exact bytes
// expected for three results and for none.
struct Button {
    int number;
    const char* location;
    QByteArray threeResults;
    QByteArray noResults;
};

// The text layout ends every address with CRLF, so an empty list gives an empty file.
const Button kTextButton{6, "Form1.PushButton6_Click", "Ann@x.org\r\nb@y.net\r\nc@z.com\r\n", ""};
// The comma layout always ends with CRLF, so an empty list still gives a lone CRLF.
const Button kCommaButton{3, "Form1.PushButton3_Click", "Ann@x.org,b@y.net,c@z.com\r\n", "\r\n"};
// The first address keeps its capital letter, so the expected bytes show that case is written
// unchanged.
const QStringList kThree{"Ann@x.org", "b@y.net", "c@z.com"};

class SaveButtons : public ResultsWindowTest, public ::testing::WithParamInterface<Button> {
protected:
    // GetParam().number picks which of the form's push buttons is clicked.
    void click() { form->pushButton(GetParam().number)->click(); }
};

TEST_P(SaveButtons, WritesTheFileWithBusyPointerAndSaysNothing) {
    loadedForm(kThree);
    const QString path = work.filePath("results");  // no ".txt" is added
    dialogs.saveAnswers.push_back({{path}, {}});
    bool busyWhileWriting = false;
    // The lambda runs only once events are processed inside click(), so it samples the pointer
    // while the file is being written.
    QTimer::singleShot(0, form.get(), [&] { busyWhileWriting = form->pointer().isBusy(); });

    click();

    EXPECT_EQ(contentOf(path), GetParam().threeResults);
    // Only "results" may be in the folder: no extension is added and no side file is left behind.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{"results"});
    EXPECT_TRUE(busyWhileWriting);
    EXPECT_EQ(form->pointer().state(), Pointer::Default);
    ASSERT_EQ(dialogs.calls.size(), 1u);  // the save dialog only: no question, no message
    const auto& call = dialogs.calls[0];
    EXPECT_EQ(call.kind, Kind::SaveFile);
    EXPECT_EQ(call.title, "Save");
    ASSERT_EQ(call.filters.size(), 2);
    EXPECT_EQ(call.filters[0].text, "Text Files (*.txt)");
    EXPECT_EQ(call.filters[0].patterns, QStringList{"*.txt"});
    EXPECT_EQ(call.filters[1].text, "All Files (*.*)");
    // With no earlier choice, the dialog opens on the first filter, "Text Files".
    EXPECT_EQ(call.selectedFilter, 0);
    EXPECT_EQ(call.owner, form.get());
    EXPECT_TRUE(errors.reports.empty());
    // Saving leaves the result list as it was.
    EXPECT_EQ(form->ResultCount(), 3);
}

TEST_P(SaveButtons, EmptyListGivesTheEmptyLayout) {
    loadedForm();
    const QString path = work.filePath("empty.txt");
    dialogs.saveAnswers.push_back({{path}, {}});
    click();
    EXPECT_EQ(contentOf(path), GetParam().noResults);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_P(SaveButtons, CancelWritesNothingAndSaysNothing) {
    loadedForm(kThree);
    // An empty path answer stands for Cancel in the save dialog.
    dialogs.saveAnswers.push_back({{}, {}});
    click();
    EXPECT_TRUE(QDir(work.path()).isEmpty());
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(form->pointer().state(), Pointer::Default);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_P(SaveButtons, ExistingFileIsOnlyReplacedAfterYes) {
    // Each pass reloads the form and clears the recorded calls, so calls[0] is that pass's save
    // dialog and calls[1] its question.
    for (const bool yes : {false, true}) {
        loadedForm(kThree);
        const QString path = work.filePath("old.txt");
        putFile(path, "old@content.org\r\n");
        dialogs.calls.clear();
        dialogs.saveAnswers.push_back({{path}, {}});
        dialogs.yesNo.push_back(yes);

        click();

        EXPECT_EQ(contentOf(path), yes ? GetParam().threeResults : "old@content.org\r\n");
        ASSERT_EQ(dialogs.calls.size(), 2u);
        const auto& question = dialogs.calls[1];
        EXPECT_EQ(question.kind, Kind::YesNo);
        EXPECT_EQ(question.title, form->applicationTitle());
        EXPECT_FALSE(question.title.isEmpty());
        // The exact text has a space before the question mark.
        EXPECT_EQ(question.text, "Are you sure you wish to overwrite " + path + " ?");
        EXPECT_EQ(question.icon, MessageIcon::None);
        EXPECT_EQ(form->pointer().state(), Pointer::Default);
        EXPECT_TRUE(errors.reports.empty());
    }
}

TEST_P(SaveButtons, FilterChoiceIsKeptInTheWindowDialogState) {
    loadedForm(kThree);
    // Cancelled, but with filter 1 chosen: the choice must still be kept.
    dialogs.saveAnswers.push_back({{}, 1});
    click();
    EXPECT_EQ(form->commonDialog1().filterIndex, 1);
    // No filter is given in this answer, so the dialog must open on the filter kept from the first
    // click.
    dialogs.saveAnswers.push_back({{}, {}});
    click();
    EXPECT_EQ(dialogs.calls.back().selectedFilter, 1);
}

// A folder name that is really a file: the file cannot be created, even by root.
TEST_P(SaveButtons, UnwritableTargetGivesOneReportAndResetsThePointer) {
    loadedForm(kThree);
    putFile(work.filePath("plain"), "keep");
    dialogs.saveAnswers.push_back({{work.filePath("plain/out.txt")}, {}});

    click();

    // A target whose folder is a plain file cannot be opened, and exactly one error report must
    // follow.
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].location, GetParam().location);
    // The test pins the line number that the button's handler puts in its report.
    EXPECT_EQ(errors.reports[0].line, 130);
    EXPECT_EQ(contentOf(work.filePath("plain")), "keep");
    EXPECT_EQ(form->pointer().state(), Pointer::Default);
    // The failure goes only to the error reports, with no message box.
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_P(SaveButtons, ClearResultsDuringTheSaveKeepsTheOldFile) {
    loadedForm(kThree);
    const QString path = work.filePath("old.txt");
    putFile(path, "old\r\n");
    dialogs.saveAnswers.push_back({{path}, {}});
    dialogs.yesNo.push_back(true);
    // Button 9 is clicked while the save is running, after the overwrite has been confirmed.
    QTimer::singleShot(0, form.get(), [&] { form->pushButton(9)->click(); });

    click();

    ASSERT_EQ(errors.reports.size(), 1u);
    // The report comes from a different point in the handler than an unwritable target does.
    EXPECT_EQ(errors.reports[0].line, 136);
    EXPECT_EQ(contentOf(path), "old\r\n");
    EXPECT_EQ(form->pointer().state(), Pointer::Default);
}

TEST_P(SaveButtons, ClosingTheWindowDuringTheSaveKeepsTheOldFileSilently) {
    loadedForm(kThree);
    const QString path = work.filePath("old.txt");
    putFile(path, "old\r\n");
    dialogs.saveAnswers.push_back({{path}, {}});
    dialogs.yesNo.push_back(true);
    QTimer::singleShot(0, form.get(), [&] { form->close(); });

    click();

    EXPECT_TRUE(form->isClosing());
    EXPECT_EQ(contentOf(path), "old\r\n");
    EXPECT_TRUE(errors.reports.empty());
    // Hidden files are listed too, so a leftover temporary file from the abandoned save would fail
    // the check.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.txt"});
}

INSTANTIATE_TEST_SUITE_P(TextAndComma, SaveButtons, ::testing::Values(kTextButton, kCommaButton),
                         [](const auto& param_info) {
                             // The instances are named PushButton6 and PushButton3.
                             return std::string("PushButton") +
                                    std::to_string(param_info.param.number);
                         });

}  // namespace
}  // namespace tsl::results_test
