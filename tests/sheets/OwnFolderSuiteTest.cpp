// A profile slot that is a link is never used, and never wiped through: not by root running
// with an ordinary user's HOME (as sudo -E leaves it), not by the user whose cache it is. The
// suite here fails at start, which is when a spoiled profile is wiped.
#include "sheets/IsInstalled.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/OwnFolder.h"
#include "support/AsNobody.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A suite that ends at once with status 1, beside the rest of the real suite's program folder.
QString failingSuite(const QString& folder) {
    // Writes a script named soffice.bin that exits with status 1, and symlinks every other entry
    // of the real program folder beside it. Returns an empty string when the folder or the script
    // cannot be made.
    const QString binary = folder + QStringLiteral("/soffice.bin");
    QFile script(binary);
    if (!QDir().mkpath(folder) || !script.open(QIODevice::WriteOnly)) {
        return QString();
    }
    script.write("#!/bin/sh\nexit 1\n");
    script.close();
    // The script is readable and executable by others because startAs runs it as another uid. The
    // owner gets no write bit.
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QDir real(QStringLiteral(TESSALOOM_SUITE_PROGRAM_DIR));
    for (const QString& entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("soffice.bin")) {
            // A failed link is ignored; only the script's path is checked by the callers.
            QFile::link(real.filePath(entry), folder + QLatin1Char('/') + entry);
        }
    }
    return binary;
}

// Uses lstat so a link is reported as itself, with its target shown separately, rather than as
// what it points to. Sorting makes the before and after lists comparable whatever order the
// iterator walks in.
QStringList listing(const QString& root) {
    QStringList seen;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(path)
                    .arg(st.st_mode, 0, 8)
                    .arg(st.st_uid)
                    .arg(QFileInfo(path).symLinkTarget());
    }
    seen.sort();
    return seen;
}

// home/.cache/Brovantis/Tessaloom/suite-profile-0 a link to a folder holding a file, all
// owned by uid; returns the folder linked to.
QString linkedSlot(const QString& home, const QString& target, uid_t uid, gid_t gid) {
    // The "keep" file is what shows whether anything was wiped through the link.
    const QString cache = home + QStringLiteral("/.cache/Brovantis/Tessaloom");
    QDir().mkpath(cache);
    QDir().mkpath(target);
    QFile keep(target + QStringLiteral("/keep"));
    if (keep.open(QIODevice::WriteOnly)) {
        keep.write("keep");
    }
    keep.close();
    QFile::link(target, cache + QStringLiteral("/suite-profile-0"));
    // lchown changes the link itself, not its target. chmod follows links, so for the last entry
    // it is the target folder that gets 0700.
    for (const QString& part :
         {home, home + QStringLiteral("/.cache"), home + QStringLiteral("/.cache/Brovantis"), cache,
          cache + QStringLiteral("/suite-profile-0")}) {
        ::lchown(QFile::encodeName(part).constData(), uid, gid);
        ::chmod(QFile::encodeName(part).constData(), 0700);
    }
    return target;
}

// What a start of the failing suite as uid says, with HOME and TMPDIR set: the problem, then
// the warnings.
std::optional<QStringList> startAs(uid_t uid, gid_t gid, const QString& home, const QString& temp,
                                   const QString& suite) {
    // Runs in a child as uid and returns the start problem first, then every message logged.
    // warnings is static because the handler lambda must capture nothing to convert to the
    // function pointer qInstallMessageHandler takes.
    return tsl::test::inChildAs(uid, gid, [&] {
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_CACHE_HOME");
        qputenv("TMPDIR", QFile::encodeName(temp));
        qputenv("TESSALOOM_SOFFICE", QFile::encodeName(suite));
        static QStringList warnings;
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            warnings << message;
        });
        QString problem;
        {
            auto office = tsl::createOfficeSuite();
            problem = tsl::officeSuiteStartupProblem(*office);
        }
        // Removes any private run folder before the child returns, so the tests can expect TMPDIR
        // to be empty.
        tsl::removeRunFolderNow();
        // Newlines in the problem are replaced so that the whole problem is the single first
        // entry.
        return QStringList{problem.replace(QLatin1Char('\n'), QLatin1Char(' '))} + warnings;
    });
}

TEST(LinkedProfileSlot, RootWithAUsersHomeNeitherUsesNorWipesIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the attack needs root";
    }
    tsl::test::TempSettings settings;
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString suite = failingSuite(dir.filePath(QStringLiteral("suite")));
    ASSERT_FALSE(suite.isEmpty());
    const QString home = dir.filePath(QStringLiteral("home"));
    // Root's own folder, which the user's link points at.
    const QString rootOnly =
        linkedSlot(home, dir.filePath(QStringLiteral("root-only")), 65534, 65534);
    ::chown(QFile::encodeName(rootOnly).constData(), 0, 0);
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString cache = home + QStringLiteral("/.cache");
    // The snapshot covers both the cache tree and the folder the link points to.
    const QStringList before = listing(cache) + listing(rootOnly);

    const auto seen = startAs(0, 0, home, temp, suite);
    ASSERT_TRUE(seen.has_value());
    // At least the problem and one warning are needed before the at(1) check below.
    ASSERT_GE(seen->size(), 2) << seen->join('\n').toStdString();
    EXPECT_TRUE(seen->at(0).contains(QStringLiteral("exit status 1"))) << seen->at(0).toStdString();
    EXPECT_TRUE(QFile::exists(rootOnly + QStringLiteral("/keep"))) << "wiped through the link";
    EXPECT_EQ((listing(cache) + listing(rootOnly)).join(QLatin1Char('\n')).toStdString(),
              before.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(seen->size(), 2) << seen->join('\n').toStdString();
    // The usual cache folder is refused because HOME belongs to 65534, which the expected warning
    // names as nobody.
    EXPECT_TRUE(seen->at(1).contains(
        QStringLiteral("%1 cannot be used (it belongs to user nobody)").arg(home)))
        << seen->at(1).toStdString();
    // An empty TMPDIR shows that any private folder made for the run was removed again.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

// Here the link sits in the user's own, writable cache, so the slot itself is the problem that
// gets reported.
TEST(LinkedProfileSlot, TheUsersOwnLinkIsNamedAndNotWipedThrough) {
    tsl::test::TempSettings settings;
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString suite = failingSuite(dir.filePath(QStringLiteral("suite")));
    ASSERT_FALSE(suite.isEmpty());
    const uid_t uid = tsl::test::ordinaryUid();
    const gid_t gid = tsl::test::ordinaryGid();
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString elsewhere =
        linkedSlot(home, dir.filePath(QStringLiteral("home/elsewhere")), uid, gid);
    ::lchown(QFile::encodeName(elsewhere).constData(), uid, gid);
    ::lchown(QFile::encodeName(elsewhere + QStringLiteral("/keep")).constData(), uid, gid);
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ::lchown(QFile::encodeName(temp).constData(), uid, gid);
    const QStringList before = listing(elsewhere);

    const auto seen = startAs(uid, gid, home, temp, suite);
    ASSERT_TRUE(seen.has_value());
    // Exactly one entry: the problem, with no warnings logged.
    ASSERT_EQ(seen->size(), 1) << seen->join('\n').toStdString();
    EXPECT_TRUE(seen->at(0).startsWith(
        QStringLiteral("The folder %1/.cache/Brovantis/Tessaloom/suite-profile-0 cannot be used "
                       "(it is a symbolic link).")
            .arg(home)))
        << seen->at(0).toStdString();
    EXPECT_EQ(listing(elsewhere), before);
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

}  // namespace
