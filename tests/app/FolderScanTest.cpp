/*
 * Tests the folder scan started by button 5. The scan asks for an extension, shows a folder
 * browser, then walks the folder and adds matching files level by level while yielding to events.
 * ScriptedDialogs answers from its inputs and folders queues and records each call. The answered
 * extension and folder are stored as Extension and LastFolder and offered the next time. Zero
 * timers run inside the walk's yields, which lets the tests see the busy pointer, close the
 * window, remove a folder or press other buttons mid-scan.
 */
#include "WindowFixture.h"
#include "app/FolderScanHandler.h"
#include "common/Settings.h"
#include "support/TempTree.h"

#include <QTimer>

namespace tsl::test {
namespace {

using FolderScan = WindowTest;
using Kind = ScriptedDialogs::Kind;

QStringList under(const TempTree& tree, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) {
        out << (p.startsWith(tree.root() + "/") ? p.mid(tree.root().size() + 1) : p);
    }
    return out;
}

TEST_F(FolderScan, AsksBothQuestionsThenAddsTheTreeLevelByLevel) {
    Form1& f = loadedForm();
    TempTree tree;
    // The tree mixes depths, an upper-case extension, another extension and a "~" file. Only the
    // three .ods files are expected, shallowest first, with the case of the extension ignored.
    tree.file("sub/deeper/c.ODS");
    tree.file("sub/b.ods");
    tree.file("a.ods");
    tree.file("x.xlsx");
    tree.file("~lock.ods");
    dialogs.inputs.push_back(QString("ods"));
    dialogs.folders.push_back(tree.root());
    f.pushButton(5)->click();

    ASSERT_EQ(dialogs.calls.size(), 2u);
    const auto& ask = dialogs.calls[0];
    EXPECT_EQ(ask.kind, Kind::Input);
    EXPECT_EQ(ask.title, f.applicationTitle());
    EXPECT_EQ(ask.text,
              "Enter file extension to load:\r\r(* for all files, txt for all txt "
              "files, doc for all doc files, etc.)");
    // With nothing stored yet, the question offers "ods" and the browser starts with an empty
    // folder.
    EXPECT_EQ(ask.defaultText, "ods");
    const auto& browse = dialogs.calls[1];
    EXPECT_EQ(browse.kind, Kind::BrowseFolder);
    EXPECT_EQ(browse.text, "Please select folder:");
    EXPECT_EQ(browse.defaultText, "");
    EXPECT_EQ(browse.owner, &f);

    EXPECT_EQ(under(tree, texts(*f.listView1())),
              QStringList({"a.ods", "sub/b.ods", "sub/deeper/c.ODS"}));
    EXPECT_EQ(settings::read("Extension"), "ods");
    EXPECT_EQ(settings::read("LastFolder"), tree.root());
    EXPECT_FALSE(f.pointer().isBusy());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FolderScan, StoredAnswersAreOfferedNextTimeAndASecondScanAddsAgain) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("n.txt");
    tree.file("d/m.TXT");
    tree.file("o.ods");
    for (int i = 0; i < 2; ++i) {
        dialogs.inputs.push_back(QString("txt"));
        // The trailing slash is stored and offered back as given. The second scan adds the same
        // files again, so the list ends up with duplicates.
        dialogs.folders.push_back(tree.root() + "/");
        f.pushButton(5)->click();
    }
    const auto asks = dialogs.callsOf(Kind::Input);
    const auto browses = dialogs.callsOf(Kind::BrowseFolder);
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[1].defaultText, "txt");
    EXPECT_EQ(browses[1].defaultText, tree.root() + "/");
    EXPECT_EQ(under(tree, texts(*f.listView1())),
              QStringList({"n.txt", "d/m.TXT", "n.txt", "d/m.TXT"}));
}

TEST_F(FolderScan, StarAddsEveryFileTheRuleLets) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("README");
    tree.file(".hidden");
    tree.file(".kept");
    // .kept is made read-only with mode 0444 and is expected in the list, while .hidden is not.
    // The set comparison ignores their order.
    tree.mode(".kept", 0444);
    dialogs.inputs.push_back(QString("*"));
    dialogs.folders.push_back(tree.root());
    f.pushButton(5)->click();
    const QStringList got = under(tree, texts(*f.listView1()));
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>({"README", ".kept"}));
}

struct CancelCase {
    const char* name;
    std::optional<QString> extension;
    bool askFolder;
    QString folder;
    QString storedExtension;
};

class FolderScanCancel : public WindowTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(FolderScanCancel, StoresOnlyWhatWasAnsweredAndAddsNothing) {
    const CancelCase& c = GetParam();
    Form1& f = loadedForm();
    // A nullopt answer is a cancelled question. The folder queue gets an entry only when the case
    // expects the browser to be shown.
    dialogs.inputs.push_back(c.extension);
    if (c.askFolder) {
        dialogs.folders.push_back(c.folder);
    }
    f.pushButton(5)->click();
    EXPECT_EQ(f.FileCount(), 0);
    EXPECT_EQ(dialogs.callsOf(Kind::BrowseFolder).size(), c.askFolder ? 1u : 0u);
    EXPECT_EQ(settings::read("Extension", "<none>"), c.storedExtension);
    EXPECT_EQ(settings::read("LastFolder", "<none>"), "<none>");
    EXPECT_FALSE(f.pointer().isBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Cancel, FolderScanCancel,
    ::testing::Values(CancelCase{"ExtensionCancelled", std::nullopt, false, {}, "<none>"},
                      CancelCase{"ExtensionEmpty", QString(""), false, {}, "<none>"},
                      CancelCase{"FolderCancelled", QString("ods"), true, {}, "ods"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FolderScan, BusyFromAfterBothAnswersUntilTheLastFileAndTheWindowKeepsWorking) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("a/b/c/d.ods");
    std::vector<bool> busyAtDialogs;
    // onCall records the pointer state at each dialog. Both dialogs must find it not busy, so the
    // busy pointer starts only after the second answer.
    dialogs.onCall = [&](const ScriptedDialogs::Call&) {
        busyAtDialogs.push_back(f.pointer().isBusy());
    };
    bool sawBusyDuringWalk = false;
    int listedDuringWalk = -1;
    // Runs in one of the walk's yields.
    QTimer::singleShot(0, &f, [&] {
        sawBusyDuringWalk = f.pointer().isBusy();
        listedDuringWalk = f.FileCount();
    });
    dialogs.inputs.push_back(QString("ods"));
    dialogs.folders.push_back(tree.root());
    PushButton5_Click(f);
    EXPECT_EQ(busyAtDialogs, std::vector<bool>({false, false}));
    EXPECT_TRUE(sawBusyDuringWalk);
    EXPECT_EQ(listedDuringWalk, 0);  // the tree is collected before the first file is listed
    EXPECT_FALSE(f.pointer().isBusy());
    EXPECT_EQ(f.FileCount(), 1);
}

TEST_F(FolderScan, ClosingTheWindowMidWalkAddsNothing) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("a/b/c/d.ods");
    // Closing the window inside the first yield stops the walk before any file is added, and
    // without an error report.
    QTimer::singleShot(0, &f, [&] { f.close(); });
    dialogs.inputs.push_back(QString("ods"));
    dialogs.folders.push_back(tree.root());
    PushButton5_Click(f);
    EXPECT_TRUE(f.isClosing());
    EXPECT_EQ(f.FileCount(), 0);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FolderScan, UnreadableOrVanishedFolderEndsWithoutAMessage) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("ok/a.ods");
    tree.file("gone/b.ods");
    // The "gone" folder is removed after the scan has started, so reading it fails. The scan still
    // adds ok/a.ods and shows no message.
    QTimer::singleShot(0, &f, [&] { std::filesystem::remove_all(tree.fsPath("gone")); });
    dialogs.inputs.push_back(QString("ods"));
    dialogs.folders.push_back(tree.root());
    PushButton5_Click(f);
    EXPECT_EQ(under(tree, texts(*f.listView1())), QStringList({"ok/a.ods"}));
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FolderScan, ClearListAndRemovalAreRefusedWhileTheScanRuns) {
    Form1& f = loadedForm();
    TempTree tree;
    tree.file("a/b.ods");
    f.AddFileToList("/before.ods");
    f.listView1()->selectAt(1);
    // Button 7 and removal of the selected entry both run mid-scan. The expected list shows both
    // were ignored, while button 7 empties the list once the scan is over.
    QTimer::singleShot(0, &f, [&] {
        f.pushButton(7)->click();
        f.RemoveSelectedFile();
    });
    dialogs.inputs.push_back(QString("ods"));
    dialogs.folders.push_back(tree.root());
    f.pushButton(5)->click();
    EXPECT_EQ(under(tree, texts(*f.listView1())), QStringList({"/before.ods", "a/b.ods"}));
    f.pushButton(7)->click();  // and works again afterwards
    EXPECT_EQ(f.FileCount(), 0);
}

}  // namespace
}  // namespace tsl::test
