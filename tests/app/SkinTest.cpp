/*
 * These tests cover the skin step of the window's load sequence. When x/o.cjs under the program
 * folder is a plain, visible file, Form_Load makes six calls on the window's SkinFramework in a
 * fixed order and applies the style sheet. In every absent case it makes no call and the window
 * keeps its look. The fixture creates the form itself and connects to the engine's called signal,
 * recording the form's background role at each call, so the tests can see that the button face is
 * set before the first call. The SkinEngine tests call invoke on a bare engine to check how it
 * answers on its own.
 */
#include "ResultsWindowFixture.h"

#include "app/Skin.h"
#include "app/window/SkinFramework.h"

#include <QDir>
#include <QLabel>

#include <sys/stat.h>

namespace tsl::results_test {
namespace {

using Call = SkinFramework::Call;
using Kind = SkinFramework::Kind;

const QByteArray kSheet = "QWidget#Form1 { background: #203040; }\nQPushButton { color: white; }\n";

class Skin : public ResultsWindowTest {
protected:
    QString skinPath() const { return programDir.filePath("x/o.cjs"); }
    // The x folder is made first, then kSheet is written at the skin path.
    void putSkin() {
        QDir(programDir.path()).mkpath("x");
        putFile(skinPath(), kSheet);
    }
    // The window before its load sequence, with its engine watched.
    SkinFramework& watchedEngine() {
        // The form is built without its load sequence, so each test decides when Form_Load runs.
        form = std::make_unique<Form1>(suite);
        SkinFramework& engine = skinFramework(*form);
        // The lambda captures this and reads form at every engine call, recording the role in use
        // at that moment.
        QObject::connect(&engine, &SkinFramework::called,
                         [this](const Call&) { rolesAtCalls.push_back(form->backgroundRole()); });
        return engine;
    }
    std::vector<QPalette::ColorRole> rolesAtCalls;
};

TEST_F(Skin, PresentFileMakesTheSixCallsInOrderAfterTheButtonFace) {
    putSkin();
    SkinFramework& engine = watchedEngine();
    const QPalette::ColorRole before = form->backgroundRole();
    // The button face must not be the role already in use, or the check on rolesAtCalls would
    // prove nothing.
    ASSERT_NE(before, QPalette::Button);

    ASSERT_TRUE(form->Form_Load());

    // The window handle is passed as a qulonglong variant, the same form the engine receives in
    // its call.
    const QVariant handle = QVariant::fromValue(static_cast<qulonglong>(form->winId()));
    // The exact dispIds, kinds and arguments, in order: the path call comes first and the window
    // handle call last.
    const std::vector<Call> expected{
        {2, Kind::Method, {skinPath(), QString()}},
        {1, Kind::PropertyGet, {}},
        {1, Kind::PropertyPut, {1}},
        {5, Kind::PropertyPut, {true}},
        {10, Kind::PropertyPut, {true}},
        {3, Kind::Method, {handle}},
    };
    ASSERT_EQ(engine.calls().size(), expected.size());
    // Each field is compared on its own, and the index is streamed so a failure names the call.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(engine.calls()[i].dispId, expected[i].dispId) << i;
        EXPECT_EQ(engine.calls()[i].kind, expected[i].kind) << i;
        EXPECT_EQ(engine.calls()[i].args, expected[i].args) << i;
    }
    // All six entries must be the button face, so the role is set before the engine's first call.
    EXPECT_EQ(rolesAtCalls, std::vector<QPalette::ColorRole>(6, QPalette::Button));
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_EQ(form->styleSheet(), QString::fromUtf8(kSheet));
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(Skin, LabelsTakeTheButtonFaceButButtonsAndListsKeepTheirs) {
    putSkin();
    watchedEngine();
    // The label is created before Form_Load, so the load's pass over the children reaches it.
    auto* label = new QLabel("note", form.get());
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(label->backgroundRole(), QPalette::Button);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_FALSE(form->listView1()->autoFillBackground());
    EXPECT_FALSE(form->listView2()->autoFillBackground());
    EXPECT_FALSE(form->pushButton(1)->autoFillBackground());
    // The list's viewport keeps the Base role rather than taking the button face.
    EXPECT_EQ(form->listView1()->viewport()->backgroundRole(), QPalette::Base);
}

// Each way the skin file can fail to count: the window keeps its look, no engine call.
struct AbsentCase {
    const char* name;
    // Sets up the program folder for this case before the form is built.
    void (*arrange)(const QString& folder);
};

// Makes x under the folder and writes kSheet there as the given file; a failed open stops the
// test.
void writeSkinIn(const QString& folder, const char* name) {
    QDir(folder).mkpath("x");
    QFile f(folder + "/x/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSheet);
}

// Six ways the skin may not count: missing, folder without the file, a folder named o.cjs, listed
// in .hidden, a FIFO, or only a dot-named copy.
const AbsentCase kAbsent[] = {
    {"Missing", [](const QString&) {}},
    {"EmptyFolderOnly", [](const QString& d) { QDir(d).mkpath("x"); }},
    {"FolderOfThatName", [](const QString& d) { QDir(d).mkpath("x/o.cjs"); }},
    {"HiddenByTheFolderList",
     [](const QString& d) {
         // The skin is written in full, then .hidden is written too and its contents replaced by a
         // list naming o.cjs, which hides the skin.
         writeSkinIn(d, "o.cjs");
         writeSkinIn(d, ".hidden");
         QFile list(d + "/x/.hidden");
         ASSERT_TRUE(list.open(QIODevice::WriteOnly));
         list.write("other.txt\no.cjs\n");
     }},
    {"NotAnOrdinaryFile",
     [](const QString& d) {
         QDir(d).mkpath("x");
         // A FIFO at the skin path is not an ordinary file; the test stops if mkfifo fails.
         ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/x/o.cjs").constData(), 0600), 0);
     }},
    {"OnlyADotNamedFile", [](const QString& d) { writeSkinIn(d, ".o.cjs"); }},
};

class SkinAbsent : public Skin, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(SkinAbsent, WindowKeepsItsLookAndTheEngineIsNotCalled) {
    // The folder is arranged before the form exists, so the load sequence sees it as given.
    GetParam().arrange(programDir.path());
    SkinFramework& engine = watchedEngine();
    const QPalette::ColorRole before = form->backgroundRole();
    // The fill flag is taken before the load, so the check after it shows nothing changed.
    const bool fillBefore = form->autoFillBackground();

    ASSERT_TRUE(form->Form_Load());

    EXPECT_TRUE(engine.calls().empty());
    EXPECT_EQ(form->backgroundRole(), before);
    EXPECT_EQ(form->autoFillBackground(), fillBefore);
    EXPECT_TRUE(form->styleSheet().isEmpty());
    EXPECT_TRUE(errors.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinAbsent, ::testing::ValuesIn(kAbsent),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Skin, HiddenListNamingAnotherFileDoesNotHideTheSkin) {
    putSkin();
    // .hidden names o.cjs.bak, not o.cjs, so the skin must still make all six calls.
    putFile(programDir.filePath("x/.hidden"), "o.cjs.bak\n");
    SkinFramework& engine = watchedEngine();
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(engine.calls().size(), 6u);
}

TEST(SkinEngine, UnknownMemberRaisesAnError) {
    SkinFramework engine;
    // An unknown dispId and dispId 2 with only one argument both throw Error.
    EXPECT_THROW(engine.invoke(7, Kind::Method, {}), Error);
    EXPECT_THROW(engine.invoke(2, Kind::Method, {QString("one argument")}), Error);
    // Both failing calls are still recorded.
    EXPECT_EQ(engine.calls().size(), 2u);
}

TEST(SkinEngine, ApplyWithoutTheOptionLeavesTheWindowAlone) {
    QTemporaryDir dir;
    QFile f(dir.filePath("s.qss"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSheet);
    f.close();
    QWidget window;
    SkinFramework engine;
    // With a readable file and an empty second argument, dispId 2 returns true.
    EXPECT_TRUE(engine.invoke(2, Kind::Method, {f.fileName(), QString()}).toBool());
    // Before dispId 1 is set to 1, the handle call leaves the window's style sheet empty.
    engine.invoke(3, Kind::Method, {QVariant::fromValue(static_cast<qulonglong>(window.winId()))});
    EXPECT_TRUE(window.styleSheet().isEmpty());
    engine.invoke(1, Kind::PropertyPut, {1});
    // After dispId 1 is set to 1, the same call applies the loaded sheet.
    engine.invoke(3, Kind::Method, {QVariant::fromValue(static_cast<qulonglong>(window.winId()))});
    EXPECT_EQ(window.styleSheet(), QString::fromUtf8(kSheet));
}

// The example skin shipped in docs/ is a style sheet the engine can load and apply.
TEST_F(Skin, ExampleSkinFromTheDocsApplies) {
    // The example skin is found relative to the test data folder named in the environment.
    const QString example = QDir::cleanPath(qEnvironmentVariable("TESSALOOM_TEST_DATA") +
                                            "/../../docs/example-skin.qss");
    ASSERT_TRUE(QFile::exists(example));
    QDir(programDir.path()).mkpath("x");
    // The example is copied to the skin path, where Form_Load looks for the skin.
    ASSERT_TRUE(QFile::copy(example, skinPath()));
    watchedEngine();
    ASSERT_TRUE(form->Form_Load());
    EXPECT_FALSE(form->styleSheet().isEmpty());
    EXPECT_TRUE(errors.reports.empty());
}

}  // namespace
}  // namespace tsl::results_test
