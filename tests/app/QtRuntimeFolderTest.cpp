/*
 * Tests `QtRuntimeFolderCleanup`, which on destruction may remove the runtime folder that Qt makes
 * under TMPDIR when XDG_RUNTIME_DIR is unset or empty. Each case sets both variables through
 * `EnvironmentSetting`, computes the fallback path, and creates the cleanup object in an inner
 * scope. Within that scope it asks Qt for the runtime location. The cases expect the fallback to
 * be removed only when Qt made it there and it stayed empty. It must be kept if it existed before,
 * if something was put into it, or if a real runtime folder was in use.
 */
#include "app/QtRuntimeFolder.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>

namespace tsl {
namespace {

// Sets a variable (or unsets it, for nullopt) for the test's time.
class EnvironmentSetting {
public:
    // Records the old state before changing it; `had_` is needed because `qgetenv` returns an
    // empty value both for an unset variable and for one set to empty.
    EnvironmentSetting(const char* name, const std::optional<QByteArray>& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    // Puts back exactly what was there: the old value, or no variable at all.
    ~EnvironmentSetting() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    // Copying is deleted because a copy would restore the variable a second time.
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    // Keeps the pointer, not a copy, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Unset removes XDG_RUNTIME_DIR, Empty sets it to an empty value, and Ours points it at the tree's
// run folder.
enum class Runtime { Unset, Empty, Ours };
enum class Before { Absent, Present };

struct RuntimeCase {
    const char* name;
    Runtime runtime;
    Before before;
    bool putSomethingIn;  // as another program of the user might, while we run
    // Whether the fallback folder is expected to exist after the cleanup object is gone.
    bool fallbackLeft;
};

class QtRuntimeFolderTest : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(QtRuntimeFolderTest, RemovesOnlyTheFallbackItMadeEmpty) {
    const RuntimeCase& c = GetParam();
    test::TempTree tree;
    tree.file("tmp/keep");
    tree.file("run/keep");
    ::chmod(QFile::encodeName(tree.path("run")).constData(), 0700);
    const EnvironmentSetting temp("TMPDIR", QFile::encodeName(tree.path("tmp")));
    const EnvironmentSetting runtime(
        "XDG_RUNTIME_DIR", c.runtime == Runtime::Unset ? std::nullopt
                           : c.runtime == Runtime::Empty
                               ? std::optional<QByteArray>(QByteArray())
                               : std::optional<QByteArray>(QFile::encodeName(tree.path("run"))));
    const QString fallback = QFile::decodeName(QtRuntimeFolderCleanup::fallbackFolder());
    // The fallback must lie under the tree's tmp folder, which shows TMPDIR took effect before the
    // path was computed.
    ASSERT_TRUE(fallback.startsWith(tree.path("tmp/runtime-"))) << fallback.toStdString();
    if (c.before == Before::Present) {
        // A fallback that exists beforehand must survive the cleanup.
        ASSERT_EQ(::mkdir(QFile::encodeName(fallback).constData(), 0700), 0);
    }
    {
        // Destroyed at the closing brace, before the checks below.
        const QtRuntimeFolderCleanup cleanup;
        // What the window's start does: Qt makes its fallback when it has no folder.
        const QString used = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        // With its own runtime folder Qt uses the run folder; otherwise it uses the fallback
        // computed above.
        EXPECT_EQ(used, c.runtime == Runtime::Ours ? tree.path("run") : fallback);
        if (c.runtime == Runtime::Ours) {
            // Someone else's fallback made while we run is not ours to remove.
            ASSERT_TRUE(QDir().mkpath(fallback));
        }
        if (c.putSomethingIn) {
            // The path is made relative to the tree root so `tree.file` can place a file inside
            // the fallback, leaving it non-empty.
            tree.file(QFile::encodeName(fallback.mid(tree.root().size() + 1)).toStdString() +
                      "/socket");
        }
    }
    EXPECT_EQ(QFileInfo(fallback).isDir(), c.fallbackLeft);
    // The tree's own runtime folder and its contents are never removed.
    EXPECT_TRUE(QFileInfo(tree.path("run/keep")).exists());
}

// The name lambda gives each case its name, so the names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, QtRuntimeFolderTest,
    ::testing::Values(RuntimeCase{"UnsetMadeByQt", Runtime::Unset, Before::Absent, false, false},
                      RuntimeCase{"EmptyMadeByQt", Runtime::Empty, Before::Absent, false, false},
                      RuntimeCase{"AlreadyThere", Runtime::Unset, Before::Present, false, true},
                      RuntimeCase{"SomethingPutIn", Runtime::Unset, Before::Absent, true, true},
                      RuntimeCase{"OwnRuntimeFolder", Runtime::Ours, Before::Absent, false, true}),
    [](const ::testing::TestParamInfo<RuntimeCase>& one) { return one.param.name; });

}  // namespace
}  // namespace tsl
