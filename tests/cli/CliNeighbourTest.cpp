// tessaloom-extract run by an ordinary user, without a locale, while another user does their
// worst: holds every name of the suite's pipes it can compute from the victim's home (as plain
// files or as listening sockets) and binds every pipe name it sees in /proc. The run reads
// every file as on a clean machine; where the system gives no namespaces (a container's
// default profile), it ends at once with one message that names the other user.
#include "common/FileNames.h"
#include "sheets/process/OwnFolder.h"
#include "sheets/process/SuitePipe.h"
#include "support/Neighbour.h"
#include "support/NoNamespaces.h"
#include "support/SuiteProcesses.h"

#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tsl::test::NamespaceRefusal;
using tsl::test::Neighbour;

constexpr uid_t kVictim = 65534;  // nobody

// The other user: any ordinary one but the victim.
std::optional<uid_t> otherUser() {
    const passwd* entry = ::getpwnam("daemon");
    return entry && entry->pw_uid != 0 && entry->pw_uid != kVictim ? std::optional(entry->pw_uid)
                                                                   : std::nullopt;
}

// A home of the victim's own with a few workbooks in it.
class VictimHome {
public:
    VictimHome() : dir_(QStringLiteral("/tmp/tessaloom-victim-XXXXXX")) {
        QDir(dir_.path()).mkpath(QStringLiteral("files"));
        for (const char* name : {"small.ods", "book.xlsx", "international.ods"}) {
            QFile::copy(tsl::test::fixture(name), files() + QLatin1Char('/') + QLatin1String(name));
        }
        ok_ = QProcess::execute(
                  QStringLiteral("chown"),
                  {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kVictim), dir_.path()}) == 0 &&
              QFile::setPermissions(dir_.path(),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~VictimHome() {
        // Made by the victim: ours again so that it can be removed.
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("0:0"), dir_.path()});
    }
    bool ok() const { return ok_ && dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString files() const { return dir_.path() + QStringLiteral("/files"); }
    QString cache() const { return dir_.path() + QStringLiteral("/cache"); }

    // Where the victim's suites make their single-instance pipes when the system gives them
    // no folder of their own: as anyone can compute from the victim's home.
    QList<QByteArray> singleInstanceNames() const {
        const QByteArray before = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache()));
        // As the victim computes it: this process is root, for which the victim's folder is
        // not its own to use.
        const QString base = tsl::usualSuiteCacheFolder();
        qputenv("XDG_CACHE_HOME", before);
        QList<QByteArray> names;
        for (int slot = 0; slot < 8; ++slot) {
            const QString name =
                tsl::singleInstancePipeName(base + QStringLiteral("/suite-profile-%1").arg(slot));
            for (const char* shared : {"/tmp", "/var/tmp"}) {
                names << QByteArray(shared) + "/OSL_PIPE_" + QByteArray::number(kVictim) + "_" +
                             name.toLatin1();
            }
        }
        return names;
    }

private:
    QTemporaryDir dir_;
    bool ok_ = true;
};

enum class System { Allows, NoNamespaces };

struct VictimRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 pid = 0;
};

// The tool as the victim, with no locale, on its files; neighbour (if any) watches it.
VictimRun runAsVictim(const VictimHome& home, System system, Neighbour* neighbour) {
    QProcessEnvironment env;
    for (const char* keep : {"PATH", "TESSALOOM_SOFFICE"}) {
        if (qEnvironmentVariableIsSet(keep)) {
            env.insert(QString::fromLatin1(keep), qEnvironmentVariable(keep));
        }
    }
    // Sanitizer builds: the same options, but reports on the victim's standard error, which
    // the test compares (it cannot write to the build's report folder).
    for (const char* sanitizer :
         {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(sanitizer)) {
            QStringList options = qEnvironmentVariable(sanitizer).split(QLatin1Char(':'));
            options.removeIf(
                [](const QString& o) { return o.startsWith(QLatin1String("log_path=")); });
            env.insert(QString::fromLatin1(sanitizer), options.join(QLatin1Char(':')));
        }
    }
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.cache());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    const NamespaceRefusal refusal(NamespaceRefusal::NoNamespaces);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.files());
    const bool refuse = system == System::NoNamespaces;
    p.setChildProcessModifier([&refusal, refuse] {
        // Only async-signal-safe calls here.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kVictim) != 0 || ::setuid(kVictim) != 0 ||
            (refuse && !refusal.applyInChild())) {
            ::_exit(99);
        }
    });
    p.start(tsl::test::toolPath(), {QStringLiteral(".")});
    EXPECT_TRUE(p.waitForStarted(30000));
    if (neighbour) {
        neighbour->watch(static_cast<pid_t>(p.processId()));
    }
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError(), static_cast<qint64>(p.processId())};
}

struct Case {
    const char* name;
    bool holdNames;  // holds the computed names before the start
    bool bindSeen;   // binds the names it sees while the suites run
    Neighbour::Holding holding;
    System system;
    const char* told;  // empty: the run reads every file; else the message names this
};

class CliNeighbour : public ::testing::TestWithParam<Case> {};

TEST_P(CliNeighbour, ReadsEveryFileOrSaysWhoIsInTheWay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to play two other users";
    }
    const std::optional<uid_t> other = otherUser();
    if (!other) {
        GTEST_SKIP() << "no second ordinary user (daemon) on this system";
    }
    const Case& c = GetParam();
    VictimHome home;
    ASSERT_TRUE(home.ok());
    const VictimRun clean = runAsVictim(home, System::Allows, nullptr);
    ASSERT_NE(clean.exitCode, 99) << "could not become the victim";
    ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    ASSERT_FALSE(clean.out.isEmpty());

    const QList<QByteArray> names = c.holdNames ? home.singleInstanceNames() : QList<QByteArray>();
    Neighbour neighbour(*other, kVictim, c.holding, names);
    ASSERT_TRUE(neighbour.holding());
    const VictimRun run = runAsVictim(home, c.system, c.bindSeen ? &neighbour : nullptr);
    const Neighbour::Report report = neighbour.finish();
    ASSERT_TRUE(report.became);
    EXPECT_EQ(report.held, names.size());
    EXPECT_EQ(report.connections, 0);
    EXPECT_EQ(report.folderMade, 0);
    if (QByteArray(c.told).isEmpty()) {
        if (c.bindSeen) {
            // It did get the names it saw, where the suite did not make them.
            EXPECT_GT(report.boundSeen, 0);
            EXPECT_GT(report.folderRefused, 0);
        }
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, clean.out);
        EXPECT_EQ(run.err, clean.err);
    } else if (!c.holdNames && run.exitCode == 0) {
        // The suite bound its name before the neighbour saw it: a clean run is right too.
        EXPECT_EQ(run.out, clean.out);
        EXPECT_EQ(run.err, clean.err);
    } else {
        const QString err = QString::fromUtf8(run.err);
        const passwd* entry = ::getpwuid(*other);
        const QString user = QStringLiteral("user %1 (uid %2)")
                                 .arg(QString::fromLocal8Bit(entry->pw_name))
                                 .arg(*other);
        EXPECT_EQ(run.exitCode, 3) << err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("tessaloom-extract: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.told) + user)) << err.toStdString();
    }
    // Nothing of the victim's two runs is left in /tmp (the neighbour removed what it made).
    // Only theirs: other tests of the same user may run beside this one.
    QStringList patterns;
    for (const qint64 pid : {clean.pid, run.pid}) {
        patterns << QStringLiteral("tsl-%1-*").arg(pid)
                 << QStringLiteral("OSL_PIPE_%1_tessaloom-pipe-%2-*").arg(kVictim).arg(pid);
    }
    const QStringList left =
        QDir(QStringLiteral("/tmp")).entryList(patterns, QDir::AllEntries | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    for (const QByteArray& name : home.singleInstanceNames()) {
        EXPECT_FALSE(QFileInfo::exists(QString::fromLatin1(name)) &&
                     QFileInfo(QString::fromLatin1(name)).ownerId() == kVictim)
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, CliNeighbour,
    ::testing::Values(
        // One plain file: every start used to end with exit status 1.
        Case{"OneFile", true, false, Neighbour::Files, System::Allows, ""},
        Case{"HeldFilesAndBound", true, true, Neighbour::Files, System::Allows, ""},
        Case{"HeldSocketsAndBound", true, true, Neighbour::Sockets, System::Allows, ""},
        Case{"HeldFilesWithoutNamespaces", true, true, Neighbour::Files, System::NoNamespaces,
             "is taken: a file of "},
        Case{"HeldSocketsWithoutNamespaces", true, true, Neighbour::Sockets, System::NoNamespaces,
             "is taken: a socket of "},
        Case{"BoundWithoutNamespaces", false, true, Neighbour::Sockets, System::NoNamespaces,
             "is taken: a socket of "}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
