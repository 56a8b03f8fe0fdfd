/*
 * Tests how the window handles the sample workbooks in a Samples folder under the program folder.
 * Loading the window lists that folder and stores the paths, joined by '|' and encoded, in the
 * "Snapshot" setting; the tests read it back with DecodeSnapshot and the same key. The Load
 * button, pushButton(8), asks a yes/no question on every click, adds the recorded files that still
 * exist and are not listed yet, and opens the folder only on Yes. The samples must exist before
 * loadedForm is called, because the recording happens while the window loads.
 */
#include "WindowFixture.h"
#include "app/SampleFiles.h"
#include "common/Settings.h"
#include "filelist/SampleSnapshot.h"

#include <QDir>
#include <QFile>

namespace tsl::test {
namespace {

using Kind = ScriptedDialogs::Kind;

class SampleFiles : public WindowTest {
protected:
    // The folder is under programDir, so each test gets its own folder and starts with none until
    // makeSamples creates it.
    QString samples() const { return programDir.path() + "/Samples"; }
    // Creates empty files. Only the names and whether the files exist matter to the recording and
    // loading, not what is in them.
    void makeSamples(const QStringList& names) const {
        QDir().mkpath(samples());
        for (const QString& n : names) {
            QFile file(samples() + "/" + n);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // Decodes with the key the window uses and drops empty pieces, so an empty snapshot reads as
    // an empty list rather than one empty path.
    QStringList recordedPlain() const {
        return DecodeSnapshot(settings::read("Snapshot"), "marigold")
            .split('|', Qt::SkipEmptyParts);
    }
    // The answer is queued before the click because the question is asked during the click and
    // takes the next scripted answer.
    void clickLoad(Form1& f, bool yes) {
        dialogs.yesNo.push_back(yes);
        f.pushButton(8)->click();
    }
};

TEST_F(SampleFiles, FirstStartRecordsEverySampleInListingOrder) {
    makeSamples({"a.ods", "b.ods", "c.xlsx"});
    loadedForm();
    const QStringList recorded = recordedPlain();
    // The recorded order must match ListSampleFiles exactly. The set check then proves that all
    // three files, and no others, were recorded, whatever order the listing used.
    EXPECT_EQ(recorded, ListSampleFiles(samples()));
    EXPECT_EQ(QSet<QString>(recorded.begin(), recorded.end()),
              QSet<QString>({samples() + "/a.ods", samples() + "/b.ods", samples() + "/c.xlsx"}));
}

// A snapshot that already holds paths is kept, even though it names a file that is not in the
// folder.
TEST_F(SampleFiles, FilledSnapshotIsNotRecordedAgain) {
    makeSamples({"a.ods"});
    settings::write("Snapshot", EncodeSnapshot("/elsewhere/x.ods", "marigold"));
    loadedForm();
    EXPECT_EQ(recordedPlain(), QStringList({"/elsewhere/x.ods"}));
}

TEST_F(SampleFiles, MissingFolderStoresEmptyAndTheNextStartRecordsAgain) {
    loadedForm();
    // The "<absent>" default shows that the key was written and holds an empty string. The empty
    // value counts as not recorded, so the second load below records late.ods.
    EXPECT_EQ(settings::read("Snapshot", "<absent>"), "");
    form.reset();
    makeSamples({"late.ods"});
    loadedForm();
    EXPECT_EQ(recordedPlain(), QStringList({samples() + "/late.ods"}));
}

TEST_F(SampleFiles, LoadAddsOnceAsksEachTimeAndOpensOnYes) {
    makeSamples({"a.ods", "b.ods", "c.ods"});
    Form1& f = loadedForm();
    const QStringList recorded = recordedPlain();
    // The No click adds all three recorded files. The Yes click adds nothing, since every file is
    // already listed, but it still asks the question and opens the folder.
    clickLoad(f, false);
    EXPECT_EQ(texts(*f.listView1()), recorded);
    clickLoad(f, true);
    EXPECT_EQ(texts(*f.listView1()), recorded);  // nothing new the second time

    const auto questions = dialogs.callsOf(Kind::YesNo);
    ASSERT_EQ(questions.size(), 2u);
    for (const auto& q : questions) {
        EXPECT_EQ(q.title, f.applicationTitle());
        EXPECT_EQ(q.text,
                  "Would you like this software to open the folder where these sample files are "
                  "stored (so that you can view them before working with them)?");
        EXPECT_EQ(q.icon, MessageIcon::None);
    }
    const auto opened = dialogs.callsOf(Kind::OpenFolder);
    ASSERT_EQ(opened.size(), 1u);  // No opened nothing; Yes opened the folder
    // The folder is passed with a trailing '/'.
    EXPECT_EQ(opened[0].text, samples() + "/");
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(SampleFiles, DeletedSampleIsSkippedAndCaseDifferentEntryDoesNotCount) {
    makeSamples({"a.ods", "b.ods"});
    Form1& f = loadedForm();
    // a.ods was recorded and then deleted, so loading skips it. B.ODS, added by hand, differs from
    // b.ods only in case and is not treated as the same entry, so b.ods is still appended after
    // it.
    ASSERT_TRUE(QFile::remove(samples() + "/a.ods"));
    QString upper = samples() + "/B.ODS";
    f.AddFileToList(upper);
    clickLoad(f, false);
    EXPECT_EQ(texts(*f.listView1()), QStringList({upper, samples() + "/b.ods"}));
    EXPECT_TRUE(dialogs.callsOf(Kind::OpenFolder).empty());
}

TEST_F(SampleFiles, YesOpensTheFolderEvenWhenNothingWasAdded) {
    // With no Samples folder nothing is recorded or added, yet a Yes answer still opens the folder
    // path.
    Form1& f = loadedForm();  // no samples at all
    clickLoad(f, true);
    EXPECT_EQ(f.FileCount(), 0);
    ASSERT_EQ(dialogs.callsOf(Kind::OpenFolder).size(), 1u);
    EXPECT_EQ(dialogs.callsOf(Kind::OpenFolder)[0].text, samples() + "/");
}

TEST_F(SampleFiles, DamagedSnapshotIsReportedAndAsksNothing) {
    // The decoder cannot read this value. The click reports an error under its handler's name and
    // stops before asking anything.
    settings::write("Snapshot", QString(QChar(0x4E00)));
    Form1& f = loadedForm();
    f.pushButton(8)->click();
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].location, "Form1.PushButton8_Click");
    EXPECT_TRUE(dialogs.callsOf(Kind::YesNo).empty());
}

TEST_F(SampleFiles, ShippedSamplesAreWorkbooks) {
    QDir shipped(shippedFile("Samples"));
    ASSERT_TRUE(shipped.exists());
    EXPECT_GE(shipped.entryList({"*.ods"}, QDir::Files).size(), 3);
    EXPECT_EQ(shipped.entryList({"*.xlsx"}, QDir::Files).size(), 1);
    for (const QFileInfo& info : shipped.entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Both .ods and .xlsx files are zip packages, so every shipped file must begin with the
        // zip signature "PK".
        EXPECT_EQ(file.read(2), "PK") << info.fileName().toStdString();  // a zip package
    }
}

}  // namespace
}  // namespace tsl::test
