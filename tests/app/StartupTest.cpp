/*
 * These tests check how runMainWindow starts and ends. When the suite is missing, or there but not
 * answering, exactly one message is shown and the exit code is non-zero, all before the window is
 * shown; the window is gone afterwards. With a working suite the window opens centred, and closing
 * it ends the program with code 0. ErrorBox and ApplicationTitleFrom are tested directly.
 */
#include "WindowFixture.h"

#include "app/Startup.h"
#include "app/window/ApplicationTitle.h"
#include "app/window/ErrorBox.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace tsl::test {
namespace {

using Kind = ScriptedDialogs::Kind;

// Returns the first Form1 among the top-level widgets, or null when there is none, so the tests
// can tell whether the window still exists.
Form1* topLevelForm() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<Form1*>(w)) {
            return f;
        }
    }
    return nullptr;
}

// True when any top-level widget is visible.
bool anyWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            return true;
        }
    }
    return false;
}

using StartUp = WindowTest;

TEST_F(StartUp, WithoutTheSuiteTheProgramSaysSoAndEndsBeforeTheWindowIsShown) {
    suite.missing = true;
    bool shownMeanwhile = true;
    QString captionMeanwhile, resultsHeadingMeanwhile;
    // onCall runs at the moment the message is shown, so it records the window's state before the
    // program ends.
    dialogs.onCall = [&](const ScriptedDialogs::Call&) {
        shownMeanwhile = anyWindowVisible();
        // The check is the last step: everything before it has been done.
        if (Form1* f = topLevelForm()) {
            captionMeanwhile = f->windowTitle();
            resultsHeadingMeanwhile = f->listView2()->heading();
        }
    };

    const int code = runMainWindow(suite);

    EXPECT_NE(code, 0);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Tessaloom");
    EXPECT_EQ(messages[0].icon, MessageIcon::None);
    EXPECT_EQ(messages[0].text,
              "Error -214878392\r\n\r\nLibreOffice is required to run this software. It is not "
              "installed on this computer.\r\n\r\nPlease email a screenshot of this error "
              "message to support@tessaloom.example if you have any questions.");
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_FALSE(shownMeanwhile);
    EXPECT_EQ(captionMeanwhile, "Tessaloom");
    EXPECT_EQ(resultsHeadingMeanwhile, "Results");
    EXPECT_EQ(topLevelForm(), nullptr);  // the window is gone, never shown
    // The suite is shut down at least once and no workbook is ever loaded.
    EXPECT_GE(suite.shutdowns, 1);
    EXPECT_EQ(suite.loads, 0);
}

// A suite that is there but does not answer is not called missing: the message says what
// happened, and the program still ends before the window is shown.
TEST_F(StartUp, ASuiteThatDoesNotAnswerIsNotCalledMissing) {
    // The first connection attempt fails at the connect step.
    suite.connectionDiesAt(1, FakeSuite::DeathPoint::Connect);

    EXPECT_NE(runMainWindow(suite), 0);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith("LibreOffice is installed but cannot be used.\r\n"))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("Connection to the suite failed."));
    EXPECT_FALSE(messages[0].text.contains("not installed"));
    EXPECT_EQ(topLevelForm(), nullptr);
}

TEST_F(StartUp, WithTheSuiteTheWindowOpensCentredAndClosingEndsTheProgram) {
    bool visible = false;
    QPoint centre;
    QObject guard;  // cancels the timer if the loop is never entered
    // Fires once runMainWindow enters its event loop, reads the window's visibility and frame
    // centre, then closes it.
    QTimer::singleShot(0, &guard, [&] {
        Form1* f = topLevelForm();
        ASSERT_NE(f, nullptr);
        visible = f->isVisible();
        centre = f->frameGeometry().center();
        f->close();
    });

    const int code = runMainWindow(suite);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(visible);
    const QPoint screenCentre = QApplication::primaryScreen()->availableGeometry().center();
    // The frame is known only once shown; a few pixels either way.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 8);
    EXPECT_TRUE(dialogs.calls.empty());
    // Exactly one connect, the suite check; no other connect happens while the window is open and
    // closed.
    EXPECT_EQ(suite.connects, 1);  // the check only
    EXPECT_GE(suite.shutdowns, 1);
    EXPECT_EQ(topLevelForm(), nullptr);
}

TEST_F(StartUp, ErrorReportsShowAsBoxesUntilTheProgramEnds) {
    bool ending = false;
    // The predicate tells the box whether the program is ending; once it returns true, reports
    // show no box.
    ErrorBox box([&] { return ending; });
    const ErrorReport report{"Boom", "Form1.Form_Load", 104};
    box.report(report);
    ending = true;
    // This second report comes after ending is set, so only the first appears in messages.
    box.report(report);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Application Error");
    EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages[0].text, formatErrorReport(report));
}

// Worked cases: "Alpha Bravo" drops its last word to give "Alpha"; the 48-character name drops
// "Golfers" to leave 40; the 52-character name drops "Hotel" (46 left), "Golf" (41) and "Foxtrots"
// (32) while over 40.
TEST(ApplicationTitle, CutFromTheProductName) {
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"Tessaloom", "Tessaloom"},
        {"Alpha Bravo", "Alpha"},
        // 48 characters in seven words: one cut leaves the first 40.
        {"Alpha Bravo Charlie Delta Echoes Foxtrot Golfers",
         "Alpha Bravo Charlie Delta Echoes Foxtrot"},
        // Cut again while longer than 40.
        {"Alpha Bravo Charlie Delta Echoes Foxtrots Golf Hotel",
         "Alpha Bravo Charlie Delta Echoes"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationTitleFrom(c.name), c.title) << c.name;
    }
    // A single 50-character word has no word to drop, yet the title still comes out at
    // kMaxApplicationTitle characters.
    EXPECT_EQ(ApplicationTitleFrom(QString(50, 'x')).size(), kMaxApplicationTitle);
}

}  // namespace
}  // namespace tsl::test
