/*
 * Tests the results window's clipboard button (button 4). It covers the copied text, the paste
 * hint that follows, and the behaviour when the clipboard can't be taken or the results are
 * cleared mid-copy. HeldClipboard stands in for the system clipboard through setSystemClipboard
 * for its lifetime. The other tests use the real Qt clipboard. Every path ends with exactly one
 * hint message.
 */
#include "ResultsWindowFixture.h"

#include "app/window/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace tsl::results_test {
namespace {

const QString kMessage =
    "Results have been copied to the clipboard.\r\rClick a text area where you normally type and "
    "press Ctrl+V to paste the clipboard.";

// Another program holds the clipboard open the whole time.
class HeldClipboard final : public ClipboardAccess {
public:
    // Registering in the constructor and unregistering in the destructor tie the replacement to
    // the object's scope, so later code gets the real clipboard back.
    HeldClipboard() { setSystemClipboard(this); }
    ~HeldClipboard() override { setSystemClipboard(nullptr); }
    int attempts = 0;
    // Both overrides count into attempts. clear reports failure and setText throws, so every try
    // the button makes fails.
    bool clear() override {
        ++attempts;
        return false;
    }
    bool setText(const QString&, int) override {
        ++attempts;
        throw Error("Can't open clipboard");
    }
};

using ClipboardButton = ResultsWindowTest;

TEST_F(ClipboardButton, CopiesOneAddressPerLineThenShowsThePasteHint) {
    loadedForm({"a@b.cd", "Longer.Name@example.org", "x@y.z"});
    QGuiApplication::clipboard()->setText("before");
    ASSERT_TRUE(form->pushButton(4)->isEnabled());

    form->pushButton(4)->click();

    // Each address ends with CRLF, the last one included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "a@b.cd\r\nLonger.Name@example.org\r\nx@y.z\r\n");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, test::ScriptedDialogs::Kind::Message);
    EXPECT_EQ(dialogs.calls[0].text, kMessage);
    EXPECT_EQ(dialogs.calls[0].title, form->applicationTitle());
    EXPECT_EQ(dialogs.calls[0].icon, MessageIcon::None);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(ClipboardButton, EmptyListKeepsTheClipboardAndStillShowsTheHint) {
    loadedForm();
    QGuiApplication::clipboard()->setText("kept text");
    form->pushButton(4)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept text");
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, kMessage);
}

TEST_F(ClipboardButton, HeldClipboardGivesUpSilentlyAndStillShowsTheHint) {
    loadedForm({"a@b.cd"});
    HeldClipboard held;
    form->pushButton(4)->click();
    // The button retries a bounded number of times. The test expects 2000 combined clear and
    // setText calls, then gives up with no error report.
    EXPECT_EQ(held.attempts, 2000);
    EXPECT_TRUE(errors.reports.empty());
    ASSERT_EQ(dialogs.messages().size(), 1u);
}

TEST_F(ClipboardButton, ResultsClearedDuringTheCopyReportLine106ThenTheHint) {
    loadedForm({"a@b.cd", "e@f.gh"});
    QGuiApplication::clipboard()->setText("before");
    bool cleared = false;
    // A zero timer fires when the copy lets events through, so button 9 clears the results while
    // the copy is still reading them.
    QTimer::singleShot(0, form.get(), [&] {
        form->pushButton(9)->click();
        cleared = form->ResultCount() == 0;
    });

    form->pushButton(4)->click();

    EXPECT_TRUE(cleared);
    ASSERT_EQ(errors.reports.size(), 1u);
    // The failure is reported under the click handler's name, the clipboard keeps its old text,
    // and the hint still follows.
    EXPECT_EQ(errors.reports[0].location, "Form1.PushButton4_Click");
    EXPECT_EQ(errors.reports[0].line, 106);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

}  // namespace
}  // namespace tsl::results_test
