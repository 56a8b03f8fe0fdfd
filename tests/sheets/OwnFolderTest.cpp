// Folders of ours are ours: made 0700, never reached through a link, emptied only through
// descriptors; and where the usual cache folder cannot be trusted or written, a private
// folder for the run is used instead, without touching the usual one, and goes at the end.
#include "sheets/SuiteError.h"
#include "sheets/process/OwnFolder.h"
#include "support/AsNobody.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tsl::test::inChildAs;
using tsl::test::ordinaryGid;
using tsl::test::ordinaryUid;

// Owner for folders of another user; it need not exist, and the messages show it as the number
// 12345.
constexpr uid_t kStranger = 12345;

bool isRoot() {
    return ::geteuid() == 0;
}

// mkpath obeys the umask, so the exact mode is set with chmod afterwards. lchown runs only when
// another owner is asked for, which needs root. A failed ASSERT returns only from this helper.
void makeDir(const QString& path, mode_t mode, uid_t uid = ::geteuid(), gid_t gid = ::getegid()) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    if (uid != ::geteuid() || gid != ::getegid()) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0);
    }
}

void writeFile(const QString& path, const QByteArray& bytes = "keep") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The target string is stored as given, so a relative target such as "real-cache" resolves from
// the link's own folder.
void link(const QString& target, const QString& at) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()),
              0);
}

// lstat reports a link as itself. When it fails, the zeroed struct gives mode 0 and owner 0.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Masks with 07777, which keeps the sticky bit: a 01777 folder reads as 01777.
int modeOf(const QString& path) {
    return static_cast<int>(statOf(path).st_mode & 07777);
}

// Everything under root as lstat sees it: names (from root), kinds, modes, owners, link
// targets, sizes.
QStringList listing(const QString& root) {
    // Names are relative to root, so two equal trees under different bases give equal lists;
    // EmptyingRemovesLinksNeverWhatTheyPointTo relies on this. Sizes are shown only for regular
    // files.
    QStringList seen;
    const QDir top(root);
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const struct stat st = statOf(path);
        seen << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(top.relativeFilePath(path))
                    .arg(st.st_mode, 0, 8)
                    .arg(st.st_uid)
                    .arg(S_ISREG(st.st_mode) ? st.st_size : 0)
                    .arg(QFileInfo(path).symLinkTarget());
    }
    seen.sort();
    return seen;
}

// A folder for one test that every user may enter (a temporary folder is its owner's only).
struct Base {
    QTemporaryDir dir;
    QString path = dir.path();
    Base() { ::chmod(QFile::encodeName(path).constData(), 0755); }
    QString at(const QString& name) const { return path + QLatin1Char('/') + name; }
};

TEST(OwnFolder, EveryMissingFolderIsMadeForItsOwnerOnly) {
    const Base base;
    tsl::makeOwnFolder(base.at(QStringLiteral("a/b/c")));
    for (const char* name : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(modeOf(base.at(QString::fromLatin1(name))), 0700) << name;
    }
    // One of ours made by other means (an older version) is ours alone from now on.
    makeDir(base.at(QStringLiteral("open")), 0755);
    tsl::makeOwnFolder(base.at(QStringLiteral("open")));
    EXPECT_EQ(modeOf(base.at(QStringLiteral("open"))), 0700);
    // A sticky folder anyone may write to, like /tmp, is fine on the way.
    makeDir(base.at(QStringLiteral("sticky")), 01777);
    tsl::makeOwnFolder(base.at(QStringLiteral("sticky/ours")));
    EXPECT_EQ(modeOf(base.at(QStringLiteral("sticky/ours"))), 0700);
}

struct RefusedCase {
    const char* name;
    bool needsRoot;
    // Given the base folder: the folder to make; the folder that must stay as it was.
    std::function<std::pair<QString, QString>(const Base&)> arrange;
    const char* says;
};

class RefusedWay : public ::testing::TestWithParam<RefusedCase> {};

// Success is a failure of the test. An exception of any other type escapes and fails it too.
// Either way, untouched must list as before.
TEST_P(RefusedWay, NothingIsMadeAndTheMessageSaysWhy) {
    if (GetParam().needsRoot && !isRoot()) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    const Base base;
    const auto [folder, untouched] = GetParam().arrange(base);
    const QStringList before = listing(untouched);
    try {
        tsl::makeOwnFolder(folder);
        ADD_FAILURE() << "made " << folder.toStdString();
    } catch (const tsl::SuiteFolderError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().says)))
            << e.what();
    }
    EXPECT_EQ(listing(untouched), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RefusedWay,
    ::testing::Values(
        RefusedCase{"LinkOnTheWay", false,
                    [](const Base& b) {
                        makeDir(b.at(QStringLiteral("real")), 0700);
                        link(b.at(QStringLiteral("real")), b.at(QStringLiteral("link")));
                        return std::pair{b.at(QStringLiteral("link/profile")),
                                         b.at(QStringLiteral("real"))};
                    },
                    "link cannot be used (it is a symbolic link)"},
        RefusedCase{
            "LinkAtTheEnd", false,
            [](const Base& b) {
                makeDir(b.at(QStringLiteral("real")), 0700);
                link(b.at(QStringLiteral("real")), b.at(QStringLiteral("link")));
                // Here the path ends at the link itself.
                return std::pair{b.at(QStringLiteral("link")), b.at(QStringLiteral("real"))};
            },
            "link cannot be used (it is a symbolic link)"},
        RefusedCase{"FileOnTheWay", false,
                    [](const Base& b) {
                        writeFile(b.at(QStringLiteral("file")));
                        // The whole base must stay as it was, so nothing at all is made.
                        return std::pair{b.at(QStringLiteral("file/profile")), b.path};
                    },
                    "file cannot be written (a file is in the way)"},
        RefusedCase{"WritableByOthers", false,
                    [](const Base& b) {
                        // 0777 with no sticky bit, so other users may write to it.
                        makeDir(b.at(QStringLiteral("open")), 0777);
                        return std::pair{b.at(QStringLiteral("open/profile")),
                                         b.at(QStringLiteral("open"))};
                    },
                    "open cannot be used (other users may write in it)"},
        RefusedCase{"AnotherUsersFolder", true,
                    [](const Base& b) {
                        // Giving the folder to kStranger needs root, hence needsRoot.
                        makeDir(b.at(QStringLiteral("theirs")), 0755, kStranger, kStranger);
                        return std::pair{b.at(QStringLiteral("theirs/profile")),
                                         b.at(QStringLiteral("theirs"))};
                    },
                    "theirs cannot be used (it belongs to user 12345)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A folder full of what a suite may leave, links to things outside among it.
struct Cluttered {
    // base is declared first, so folder and outside are built from an initialised path.
    Base base;
    QString folder = base.at(QStringLiteral("profile"));
    QString outside = base.at(QStringLiteral("outside"));

    // outside ends up with four entries: file, deep, deep/deeper and deep/deeper/file. Inside
    // folder are a nested tree, a plain file, a fifo and four links: to a folder, to a file, to a
    // nested folder, and one that dangles.
    Cluttered() {
        makeDir(outside + QStringLiteral("/deep/deeper"), 0700);
        writeFile(outside + QStringLiteral("/file"));
        writeFile(outside + QStringLiteral("/deep/deeper/file"));
        makeDir(folder + QStringLiteral("/user/a/b/c"), 0700);
        writeFile(folder + QStringLiteral("/user/a/b/c/file"));
        writeFile(folder + QStringLiteral("/plain"));
        ::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0600);
        link(outside, folder + QStringLiteral("/to-folder"));
        link(outside + QStringLiteral("/file"), folder + QStringLiteral("/user/to-file"));
        link(outside + QStringLiteral("/deep"), folder + QStringLiteral("/user/a/to-deep"));
        link(QStringLiteral("nowhere"), folder + QStringLiteral("/dangling"));
    }
};

// Emptying must keep folder as an empty directory, while removing deletes it; in both cases
// outside keeps its four entries. The second Cluttered sits in a fresh base, and its listing can
// be compared with the first because listing uses relative names.
TEST(OwnFolder, EmptyingRemovesLinksNeverWhatTheyPointTo) {
    const Cluttered c;
    const QStringList outside = listing(c.outside);
    ASSERT_EQ(outside.size(), 4);
    EXPECT_TRUE(tsl::emptyOwnFolder(c.folder));
    EXPECT_TRUE(QFileInfo(c.folder).isDir());
    EXPECT_EQ(listing(c.folder), QStringList());
    EXPECT_EQ(listing(c.outside), outside);

    const Cluttered again;
    EXPECT_TRUE(tsl::removeOwnFolder(again.folder));
    EXPECT_FALSE(QFileInfo::exists(again.folder));
    EXPECT_EQ(listing(again.outside), listing(c.outside));
    // Nothing there is nothing to do.
    EXPECT_TRUE(tsl::removeOwnFolder(again.folder));
    EXPECT_TRUE(tsl::emptyOwnFolder(again.folder));
}

// slot is a link to the folder, and up is a link to the base, so up/profile reaches the folder
// through a link on the way. All six calls must return false.
TEST(OwnFolder, NothingIsRemovedThroughALinkOnTheWay) {
    const Cluttered c;
    link(c.folder, c.base.at(QStringLiteral("slot")));
    link(c.base.path, c.base.at(QStringLiteral("up")));
    const QStringList before = listing(c.base.path);
    for (const QString& way :
         {c.base.at(QStringLiteral("slot")), c.base.at(QStringLiteral("slot/user")),
          c.base.at(QStringLiteral("up/profile"))}) {
        EXPECT_FALSE(tsl::emptyOwnFolder(way)) << way.toStdString();
        EXPECT_FALSE(tsl::removeOwnFolder(way)) << way.toStdString();
    }
    EXPECT_EQ(listing(c.base.path), before);
}

// The base is made 0777 without the sticky bit, so others may write in the folder's parent.
TEST(OwnFolder, NothingIsRemovedInAFolderOthersMayWriteTo) {
    const Cluttered c;
    ASSERT_EQ(::chmod(QFile::encodeName(c.base.path).constData(), 0777), 0);
    const QStringList before = listing(c.base.path);
    EXPECT_FALSE(tsl::emptyOwnFolder(c.folder));
    EXPECT_EQ(listing(c.base.path), before);
}

// ---- Where the profiles live ----

struct Arranged {
    QString home;
    QString cache;      // XDG_CACHE_HOME; empty: unset
    QString untouched;  // must be as it was after the run
};

// What a run saw, in a child process as victim.
struct Seen {
    QString folder;
    int mode = 0;
    uid_t owner = 0;
    bool goneAtTheEnd = false;
    QStringList warnings;
};

// A global is needed because capture is a plain function. decideAs points it at a list local to
// the child lambda, which outlives every call made within it.
QStringList* captured = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    captured->append(message);
}

// The child returns, in order: the folder (or "error: " and the message), the octal mode, the
// owner, "kept" or "gone", then the warnings. The parent parses these lines back. No child result,
// or fewer than four lines, gives nullopt.
std::optional<Seen> decideAs(uid_t uid, gid_t gid, const Arranged& a, const QString& temp) {
    const auto lines = inChildAs(uid, gid, [&] {
        qputenv("HOME", QFile::encodeName(a.home));
        if (a.cache.isEmpty()) {
            qunsetenv("XDG_CACHE_HOME");
        } else {
            qputenv("XDG_CACHE_HOME", QFile::encodeName(a.cache));
        }
        qputenv("TMPDIR", QFile::encodeName(temp));
        QStringList warnings;
        captured = &warnings;
        qInstallMessageHandler(capture);
        QString folder;
        try {
            folder = tsl::suiteCacheFolder();
        } catch (const std::exception& e) {
            folder = QStringLiteral("error: ") + QString::fromUtf8(e.what());
        }
        // The stat is taken before removeRunFolderNow, so mode and owner describe the folder while
        // it is in use. Existence is checked only after the removal.
        const struct stat st = statOf(folder);
        tsl::removeRunFolderNow();
        return QStringList{
                   folder, QString::number(st.st_mode & 07777, 8), QString::number(st.st_uid),
                   QFileInfo::exists(folder) ? QStringLiteral("kept") : QStringLiteral("gone")} +
               warnings;
    });
    if (!lines || lines->size() < 4) {
        return std::nullopt;
    }
    // The mode is parsed in base 8: "700" becomes 0700, which matches the literal in the checks.
    Seen seen{lines->at(0), lines->at(1).toInt(nullptr, 8), lines->at(2).toUInt(),
              lines->at(3) == QLatin1String("gone"), lines->mid(4)};
    return seen;
}

struct NotUsedCase {
    const char* name;
    bool needsRoot;
    bool victimIsRoot;  // else an ordinary user (nobody when the tests run as root)
    std::function<Arranged(const Base&, uid_t victim, gid_t)> arrange;
    const char* says;
};

class UsualFolderNotUsed : public ::testing::TestWithParam<NotUsedCase> {};

// TMPDIR belongs to the victim with mode 0700, so the private folder can always be made there.
TEST_P(UsualFolderNotUsed, APrivateFolderIsUsedWithOneWarningAndTheUsualIsNotTouched) {
    const NotUsedCase& c = GetParam();
    if (c.needsRoot && !isRoot()) {
        GTEST_SKIP() << "arranging this needs root";
    }
    const uid_t victim = c.victimIsRoot ? 0 : ordinaryUid();
    const gid_t group = c.victimIsRoot ? 0 : ordinaryGid();
    const Base base;
    const QString temp = base.at(QStringLiteral("tmp"));
    makeDir(temp, 0700, victim, group);
    const Arranged a = c.arrange(base, victim, group);
    const QStringList before = listing(a.untouched);
    const auto seen = decideAs(victim, group, a, temp);
    ASSERT_TRUE(seen.has_value()) << "the child could not run as " << victim;

    EXPECT_TRUE(seen->folder.startsWith(temp + QStringLiteral("/tessaloom-run-")))
        << seen->folder.toStdString();
    EXPECT_EQ(seen->mode, 0700);
    EXPECT_EQ(seen->owner, victim);
    EXPECT_TRUE(seen->goneAtTheEnd);
    ASSERT_EQ(seen->warnings.size(), 1) << seen->warnings.join('\n').toStdString();
    const QString& warning = seen->warnings.front();
    // The usual folder is XDG_CACHE_HOME when set, else HOME/.cache, plus the program's subpath.
    // For example, with cache empty and home /B/home it is /B/home/.cache/…/Tessaloom.
    const QString usual = (a.cache.isEmpty() ? a.home + QStringLiteral("/.cache") : a.cache) +
                          QStringLiteral("/Brovantis/Tessaloom");
    EXPECT_TRUE(warning.contains(QStringLiteral("the cache folder %1 is not used: ").arg(usual)))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(QString::fromUtf8(c.says))) << warning.toStdString();
    EXPECT_TRUE(warning.endsWith(QStringLiteral("LibreOffice's profile is kept in %1 for this "
                                                "run only")
                                     .arg(seen->folder)))
        << warning.toStdString();
    EXPECT_FALSE(warning.contains(QLatin1Char('\n')));
    EXPECT_EQ(listing(a.untouched), before);
    // Hidden entries count too: the private folder and everything in it must be gone.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsualFolderNotUsed,
    ::testing::Values(
        NotUsedCase{"UnwritableHome", false, false,
                    [](const Base& b, uid_t, gid_t) {
                        // Root's when root runs the tests, else ours but read-only.
                        makeDir(b.at(QStringLiteral("home")), 0555);
                        return Arranged{b.at(QStringLiteral("home")), QString(),
                                        b.at(QStringLiteral("home"))};
                    },
                    "/home cannot be written (permission denied)"},
        NotUsedCase{"FileInTheWay", false, false,
                    [](const Base& b, uid_t, gid_t) {
                        // XDG_CACHE_HOME lies under a regular file. The whole base must be
                        // untouched.
                        writeFile(b.at(QStringLiteral("file")));
                        return Arranged{b.at(QStringLiteral("home")),
                                        b.at(QStringLiteral("file/cache")), b.path};
                    },
                    "/file cannot be written (a file is in the way)"},
        NotUsedCase{"OwnCacheWritableByOthers", false, false,
                    [](const Base& b, uid_t u, gid_t g) {
                        // The cache belongs to the victim but is open to all writers, and that
                        // alone makes it refused.
                        makeDir(b.at(QStringLiteral("cache")), 0777, u, g);
                        return Arranged{b.at(QStringLiteral("home")), b.at(QStringLiteral("cache")),
                                        b.at(QStringLiteral("cache"))};
                    },
                    "/cache cannot be used (other users may write in it)"},
        NotUsedCase{"AnotherUsersCacheOpenToAll", true, false,
                    [](const Base& b, uid_t, gid_t) {
                        makeDir(b.at(QStringLiteral("cache")), 0777, kStranger, kStranger);
                        return Arranged{b.at(QStringLiteral("home")), b.at(QStringLiteral("cache")),
                                        b.at(QStringLiteral("cache"))};
                    },
                    "/cache cannot be used (it belongs to user 12345)"},
        NotUsedCase{"RootWithAnotherUsersCacheOpenToAll", true, true,
                    [](const Base& b, uid_t, gid_t) {
                        // Same arrangement as above, but the victim is root, and root is refused
                        // just the same.
                        makeDir(b.at(QStringLiteral("cache")), 0777, kStranger, kStranger);
                        return Arranged{b.at(QStringLiteral("home")), b.at(QStringLiteral("cache")),
                                        b.at(QStringLiteral("cache"))};
                    },
                    "/cache cannot be used (it belongs to user 12345)"},
        NotUsedCase{"RootWithAUsersHome", true, true,
                    [](const Base& b, uid_t, gid_t) {
                        // As sudo -E leaves it; the user has put a link where a profile goes.
                        const QString home = b.at(QStringLiteral("home"));
                        makeDir(home + QStringLiteral("/.cache/Brovantis/Tessaloom"), 0700);
                        makeDir(b.at(QStringLiteral("root-only")), 0700);
                        writeFile(b.at(QStringLiteral("root-only/keep")));
                        link(b.at(QStringLiteral("root-only")),
                             home + QStringLiteral("/.cache/Brovantis/Tessaloom/suite-profile-0"));
                        for (const char* part :
                             {"", "/.cache", "/.cache/Brovantis", "/.cache/Brovantis/Tessaloom",
                              "/.cache/Brovantis/Tessaloom/suite-profile-0"}) {
                            ::lchown(
                                QFile::encodeName(home + QString::fromLatin1(part)).constData(),
                                65534, 65534);
                        }
                        // untouched is the whole base, so both the link and root-only/keep must
                        // survive.
                        return Arranged{home, QString(), b.path};
                    },
                    "/home cannot be used (it belongs to user nobody)"},
        NotUsedCase{
            "CacheLinkOfAnotherUser", true, false,
            [](const Base& b, uid_t u, gid_t g) {
                // The link is owned by kStranger but points into the victim's own real-cache. The
                // link's owner alone gets it refused.
                makeDir(b.at(QStringLiteral("home/real-cache")), 0700, u, g);
                ::lchown(QFile::encodeName(b.at(QStringLiteral("home"))).constData(), u, g);
                link(b.at(QStringLiteral("home/real-cache")), b.at(QStringLiteral("cache-link")));
                ::lchown(QFile::encodeName(b.at(QStringLiteral("cache-link"))).constData(),
                         kStranger, kStranger);
                return Arranged{b.at(QStringLiteral("home")), b.at(QStringLiteral("cache-link")),
                                b.at(QStringLiteral("home"))};
            },
            "/cache-link cannot be used (it is a symbolic link of user 12345)"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct UsedCase {
    const char* name;
    // Given the base folder and the user: the settings, and the folder expected.
    std::function<std::pair<Arranged, QString>(const Base&, uid_t, gid_t)> arrange;
};

class UsualFolderUsed : public ::testing::TestWithParam<UsedCase> {};

// All five checks must hold: the expected folder, no warnings, mode 0700, owner victim, and the
// folder kept at the end.
TEST_P(UsualFolderUsed, WithoutAWordAndForItsOwnerOnly) {
    const uid_t victim = ordinaryUid();
    const gid_t group = ordinaryGid();
    const Base base;
    const QString temp = base.at(QStringLiteral("tmp"));
    makeDir(temp, 0700, victim, group);
    const auto [a, expected] = GetParam().arrange(base, victim, group);
    const auto seen = decideAs(victim, group, a, temp);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->folder, expected);
    EXPECT_EQ(seen->warnings, QStringList());
    EXPECT_EQ(seen->mode, 0700);
    EXPECT_EQ(seen->owner, victim);
    // Brovantis: made 0700 when missing; an older one is left as it is, but nobody else
    // may write to it.
    EXPECT_EQ(modeOf(QFileInfo(expected).path()) & 022, 0);
    EXPECT_FALSE(seen->goneAtTheEnd) << "the usual folder is kept between runs";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsualFolderUsed,
    ::testing::Values(
        UsedCase{"OwnHome",
                 [](const Base& b, uid_t u, gid_t g) {
                     // Nothing exists below home, so every folder down to Tessaloom is made.
                     makeDir(b.at(QStringLiteral("home")), 0755, u, g);
                     return std::pair{Arranged{b.at(QStringLiteral("home")), QString(), QString()},
                                      b.at(QStringLiteral("home/.cache/Brovantis/Tessaloom"))};
                 }},
        UsedCase{"CacheThroughALinkOfOurs",
                 [](const Base& b, uid_t u, gid_t g) {
                     makeDir(b.at(QStringLiteral("home/real-cache")), 0700, u, g);
                     ::lchown(QFile::encodeName(b.at(QStringLiteral("home"))).constData(), u, g);
                     // The relative target resolves inside home. The expected folder is given
                     // through the real path, not through .cache.
                     link(QStringLiteral("real-cache"), b.at(QStringLiteral("home/.cache")));
                     ::lchown(QFile::encodeName(b.at(QStringLiteral("home/.cache"))).constData(), u,
                              g);
                     return std::pair{Arranged{b.at(QStringLiteral("home")), QString(), QString()},
                                      b.at(QStringLiteral("home/real-cache/Brovantis/Tessaloom"))};
                 }},
        UsedCase{"CacheInASharedStickyFolder",
                 [](const Base& b, uid_t, gid_t) {
                     // The shared sticky folder belongs to whoever runs the tests, not to the
                     // victim, and is still accepted.
                     makeDir(b.at(QStringLiteral("scratch")), 01777);
                     return std::pair{Arranged{b.at(QStringLiteral("home")),
                                               b.at(QStringLiteral("scratch/c")), QString()},
                                      b.at(QStringLiteral("scratch/c/Brovantis/Tessaloom"))};
                 }},
        UsedCase{"OlderFolderOpenToReading",
                 [](const Base& b, uid_t u, gid_t g) {
                     // mkpath gives the parents umask modes and chmod sets 0755 only on the last
                     // folder. The test still expects the folder to be seen as 0700.
                     makeDir(b.at(QStringLiteral("home/.cache/Brovantis/Tessaloom")), 0755, u, g);
                     for (const char* part : {"home", "home/.cache", "home/.cache/Brovantis"}) {
                         ::lchown(QFile::encodeName(b.at(QString::fromLatin1(part))).constData(), u,
                                  g);
                     }
                     return std::pair{Arranged{b.at(QStringLiteral("home")), QString(), QString()},
                                      b.at(QStringLiteral("home/.cache/Brovantis/Tessaloom"))};
                 }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Both the cache (under a regular file) and TMPDIR (0555) fail, so the error names both and no
// warning is logged.
TEST(UsualFolderNotUsed, NoPrivateFolderEitherIsAnErrorThatNamesBoth) {
    const uid_t victim = ordinaryUid();
    const gid_t group = ordinaryGid();
    const Base base;
    writeFile(base.at(QStringLiteral("file")));
    const QString temp = base.at(QStringLiteral("tmp"));
    makeDir(temp, 0555);  // root's for nobody; for an ordinary user ours but read-only
    const auto seen = decideAs(
        victim, group,
        Arranged{base.at(QStringLiteral("home")), base.at(QStringLiteral("file/cache")), QString()},
        temp);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->folder,
              QStringLiteral("error: The folder %1 cannot be written (a file is in the way), "
                             "and no private folder can be made instead: %2 cannot be written "
                             "(permission denied).")
                  .arg(base.at(QStringLiteral("file")), temp));
    EXPECT_EQ(seen->warnings, QStringList());
}

// A run killed leaves its private folder; the next run that makes one removes it, but never
// the folder of a run still going.
TEST(UsualFolderNotUsed, KilledRunsLeftoversGoAtTheNextButNotALiveRuns) {
    const Base base;
    writeFile(base.at(QStringLiteral("file")));
    const QString temp = base.at(QStringLiteral("tmp"));
    makeDir(temp, 0700);
    // The environment is changed in this process, which the forked and inChildAs children inherit,
    // so the old values are restored afterwards.
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base.at(QStringLiteral("file/cache"))));
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto restore = [&] {
        qputenv("XDG_CACHE_HOME", savedCache);
        qputenv("TMPDIR", savedTemp);
    };
    // Each call is a child that makes a private folder and ends without removeRunFolderNow,
    // leaving that folder behind the way a killed run would.
    const auto privateFolder = [] {
        return inChildAs(::getuid(), ::getgid(), [] {
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            return QStringList{tsl::suiteCacheFolder()};
        });
    };

    // A run that goes on until told to end.
    int told[2];
    int heard[2];
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(heard), 0);
    // The child makes its folder, sends the path on heard, then blocks on told. read returns 0
    // once the parent closes the write end, and EINTR is retried. Only then does the child remove
    // its folder.
    const pid_t live = ::fork();
    if (live == 0) {
        ::close(told[1]);
        ::close(heard[0]);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const QByteArray folder = QFile::encodeName(tsl::suiteCacheFolder()) + '\n';
        const bool ok = ::write(heard[1], folder.constData(), folder.size()) == folder.size();
        char c;
        while (::read(told[0], &c, 1) < 0 && errno == EINTR) {
        }
        tsl::removeRunFolderNow();
        ::_exit(ok ? 0 : 1);
    }
    ::close(told[0]);
    ::close(heard[1]);
    char buffer[4096];
    const ssize_t n = ::read(heard[0], buffer, sizeof buffer);
    ::close(heard[0]);
    // A read of zero bytes or an error gives an empty name, which the startsWith check below
    // rejects.
    const QString liveFolder = QFile::decodeName(QByteArray(buffer, n > 0 ? n : 0).trimmed());

    // The first child leaves its folder behind. The second child must remove that leftover while
    // keeping the live run's folder, whose run.lock is checked while the live child is still
    // blocked.
    const auto killed = privateFolder();
    const bool killedLeftItsFolder = killed && QFileInfo::exists(killed->front());
    const auto next = privateFolder();
    const bool liveKept = QFileInfo::exists(liveFolder + QStringLiteral("/run.lock"));
    // The environment is restored before any ASSERT can return early from the test.
    restore();
    ::close(told[1]);
    int status = 0;
    ::waitpid(live, &status, 0);

    ASSERT_TRUE(killed.has_value() && next.has_value());
    ASSERT_TRUE(liveFolder.startsWith(temp)) << liveFolder.toStdString();
    EXPECT_NE(killed->front(), liveFolder);
    EXPECT_NE(next->front(), killed->front());
    EXPECT_TRUE(killedLeftItsFolder);
    EXPECT_FALSE(QFileInfo::exists(killed->front())) << "the killed run's folder stayed";
    EXPECT_TRUE(liveKept) << "the folder of a run still going was removed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Checked after waitpid: the live run removed its own folder as it ended.
    EXPECT_FALSE(QFileInfo::exists(liveFolder)) << "the live run did not remove its folder";
}

}  // namespace
