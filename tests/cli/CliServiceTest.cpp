// The tool with a real service of this user's (tessaloom-extract --serve, real suites): a run
// through it prints what it prints alone, a service it must not use is left alone, one that
// dies mid-run leaves the rest to the run, and an idle one ends with its suites.
#include "ToolProcess.h"
#include "support/SuiteProcesses.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

using namespace tsl::test;

// Every workbook of the test data, of every kind, damaged and locked ones too.
QStringList testWorkbooks() {
    const QDir folder(qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets"));
    QStringList paths;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        paths << folder.filePath(name);
    }
    return paths;
}

// A private runtime folder, settings file and, while started, a service listening there.
class ServiceHome {
public:
    ServiceHome() {
        ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        QDir(config_.path()).mkpath(QStringLiteral("Brovantis"));
    }
    ~ServiceHome() { stop(); }
    ServiceHome(const ServiceHome&) = delete;
    ServiceHome& operator=(const ServiceHome&) = delete;

    void setting(const QByteArray& line) {
        QFile ini(config_.filePath(QStringLiteral("Brovantis/Brovantis.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Tessaloom]\n" + line + "\n");
    }
    QString socketPath() const {
        return runtime_.path() + QStringLiteral("/tessaloom/extract.sock");
    }
    // The environment of a run that finds this service.
    const QProcessEnvironment& env() const { return env_; }

    void start(const QProcessEnvironment& serviceEnv) {
        service_.setProcessEnvironment(serviceEnv);
        service_.start(toolPath(), {QStringLiteral("--serve")});
        ASSERT_TRUE(service_.waitForStarted(30000));
        pid_ = static_cast<pid_t>(service_.processId());
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(socketPath()); }));
    }
    void start() { start(env_); }
    pid_t pid() const { return pid_; }
    QProcess& process() { return service_; }

    void stop() {
        if (service_.state() != QProcess::NotRunning) {
            service_.terminate();
            EXPECT_TRUE(service_.waitForFinished(kWaitBoundMs));
        }
        if (pid_ > 0) {
            EXPECT_TRUE(waitUntil([&] { return ourSuiteProcesses(pid_).empty(); }));
        }
    }

private:
    QTemporaryDir runtime_;
    QTemporaryDir config_;
    QProcessEnvironment env_;
    QProcess service_;
    pid_t pid_ = -1;
};

// Runs the tool as runTool does, looking all along for suites of its own; ownSuite says
// whether one was seen.
Outcome runWatching(const QStringList& args, const QProcessEnvironment& env, bool& ownSuite) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(toolPath(), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    p.closeWriteChannel();
    const pid_t pid = static_cast<pid_t>(p.processId());
    ownSuite = false;
    QByteArray out;
    QByteArray err;
    while (!p.waitForFinished(5)) {
        ownSuite = ownSuite || !ourSuiteProcesses(pid).empty();
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
    }
    out += p.readAllStandardOutput();
    err += p.readAllStandardError();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out, err};
}

// 24 copies of the given workbooks, in turn, in folder.
QStringList copiesIn(const QTemporaryDir& folder, const QList<const char*>& workbooks) {
    QStringList files;
    for (int i = 0; i < 24; ++i) {
        const QString path =
            folder.filePath(QStringLiteral("copy%1.ods").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(QFile::copy(fixture(workbooks[i % workbooks.size()]), path));
        files << path;
    }
    return files;
}

// Starts a run in home's environment and waits for its first output (returned).
QByteArray startAndWaitForOutput(QProcess& run, const QStringList& args,
                                 const QProcessEnvironment& env) {
    run.setProcessEnvironment(env);
    run.start(toolPath(), args);
    EXPECT_TRUE(run.waitForStarted(30000));
    QByteArray out;
    EXPECT_TRUE(waitUntil([&] {
        run.waitForReadyRead(50);
        out += run.readAllStandardOutput();
        return !out.isEmpty() || run.state() == QProcess::NotRunning;
    }));
    return out;
}

TEST(CliService, ARunThroughTheServicePrintsWhatItPrintsAloneInEveryFormat) {
    ServiceHome home;
    home.start();
    const QStringList files = testWorkbooks();
    ASSERT_GE(files.size(), 20);
    // The look for a run's own suites sees one when it reads alone.
    bool ownSuite = false;
    runWatching({QStringLiteral("--no-service"), fixture("book.ods")}, home.env(), ownSuite);
    EXPECT_TRUE(ownSuite);

    const QList<QStringList> variants = {
        {QStringLiteral("--format"), QStringLiteral("lines")},
        {QStringLiteral("--format"), QStringLiteral("comma")},
        {QStringLiteral("--format"), QStringLiteral("csv")},
        {QStringLiteral("--format"), QStringLiteral("jsonl")},
        {QStringLiteral("--format"), QStringLiteral("jsonl"), QStringLiteral("--deep")},
        {QStringLiteral("--format"), QStringLiteral("jsonl"), QStringLiteral("--shard"),
         QStringLiteral("2/3")},
        {QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--international"),
         QStringLiteral("--stats")},
    };
    for (const QStringList& variant : variants) {
        SCOPED_TRACE(variant.join(QLatin1Char(' ')).toStdString());
        const Outcome alone =
            runTool(QStringList{QStringLiteral("--no-service")} + variant + files, {}, home.env());
        const Outcome through = runWatching(variant + files, home.env(), ownSuite);
        EXPECT_FALSE(ownSuite);
        EXPECT_EQ(through.exitCode, alone.exitCode);
        EXPECT_EQ(through.out.toStdString(), alone.out.toStdString());
        if (variant.contains(QStringLiteral("--stats"))) {
            // The same lines, apart from their times.
            EXPECT_EQ(through.err.count('\n'), alone.err.count('\n')) << through.err.toStdString();
        } else {
            EXPECT_EQ(through.err.toStdString(), alone.err.toStdString());
        }
        EXPECT_FALSE(alone.out.isEmpty());
    }
}

// A service the run may not use is named in one line and the run reads alone, printing all.
TEST(CliService, AServiceOfOtherSettingsIsNotUsedAndSaidSoOnce) {
    ServiceHome home;
    QProcessEnvironment other = home.env();
    other.insert(QStringLiteral("TZ"), QStringLiteral("Pacific/Chatham"));
    home.start(other);
    const QStringList files = {fixture("small.ods"), fixture("book.xlsx")};
    const Outcome alone =
        runTool(QStringList{QStringLiteral("--no-service")} + files, {}, home.env());
    QProcessEnvironment run = home.env();
    run.remove(QStringLiteral("TZ"));
    const Outcome r = runTool(files, {}, run);
    EXPECT_EQ(r.exitCode, alone.exitCode);
    EXPECT_EQ(r.out, alone.out);
    EXPECT_EQ(r.err.count('\n'), alone.err.count('\n') + 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("TZ")) << r.err.toStdString();
}

// Where the cache folder cannot be used, the service keeps its suites' profiles in a private
// folder, and a run through it says so in the line a run alone says, apart from the folder.
TEST(CliService, ACacheFolderThatCannotBeUsedIsNamedAsARunAloneNamesIt) {
    ServiceHome home;
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    QProcessEnvironment env = home.env();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), notAFolder.fileName());
    home.start(env);
    const QStringList files = {fixture("small.ods"), fixture("cut-off.xlsx")};
    const Outcome alone = runTool(QStringList{QStringLiteral("--no-service")} + files, {}, env);
    bool ownSuite = false;
    const Outcome through = runWatching(files, env, ownSuite);
    EXPECT_FALSE(ownSuite);
    EXPECT_EQ(through.exitCode, alone.exitCode);
    EXPECT_EQ(through.out, alone.out);
    const QRegularExpression folder(QStringLiteral("tessaloom-run-\\w{6}"));
    const QString aloneErr = QString::fromUtf8(alone.err).replace(folder, QStringLiteral("*"));
    EXPECT_TRUE(aloneErr.startsWith(
        QStringLiteral("tessaloom-extract: the cache folder %1/Brovantis/Tessaloom is not used")
            .arg(notAFolder.fileName())))
        << aloneErr.toStdString();
    EXPECT_EQ(QString::fromUtf8(through.err).replace(folder, QStringLiteral("*")).toStdString(),
              aloneErr.toStdString());
}

// Another user's socket at the name (here: a plain file that is no socket of ours) is never
// connected to; the run reads alone.
TEST(CliService, WhatIsNoSocketOfOursAtTheNameIsNeverUsed) {
    ServiceHome home;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.socketPath()).absolutePath()));
    ::chmod(QFile::encodeName(QFileInfo(home.socketPath()).absolutePath()).constData(), 0700);
    {
        QFile fake(home.socketPath());
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    }
    const Outcome alone =
        runTool({QStringLiteral("--no-service"), fixture("small.ods")}, {}, home.env());
    const Outcome r = runTool({fixture("small.ods")}, {}, home.env());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, alone.out);
    EXPECT_FALSE(r.out.isEmpty());
}

// The service is killed while a run reads through it: the run reads the rest alone, prints
// everything once, and says so in one line.
TEST(CliService, AServiceKilledMidRunLeavesTheRestToTheRunWithOneWarning) {
    ServiceHome home;
    home.start();
    QTemporaryDir folder;
    const QStringList files = copiesIn(folder, {"small.ods", "book.ods"});
    const Outcome alone = runTool(QStringList{QStringLiteral("--no-service"),
                                              QStringLiteral("--format"), QStringLiteral("jsonl")} +
                                      files,
                                  {}, home.env());
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    QProcess run;
    QByteArray out = startAndWaitForOutput(
        run, QStringList{QStringLiteral("--format"), QStringLiteral("jsonl")} + files, home.env());
    ASSERT_FALSE(out.isEmpty());
    ::kill(home.pid(), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(kWaitBoundMs));
    out += run.readAllStandardOutput();
    const QByteArray err = run.readAllStandardError();
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out.toStdString(), alone.out.toStdString());
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("service")) << err.toStdString();
    // The killed service's suites do not outlive it.
    EXPECT_TRUE(waitUntil([&] { return ourSuiteProcesses(home.pid()).empty(); }));
}

// Ctrl-C on a run reading through the service ends it as it ends a run alone; the service
// drops that run's files and goes on serving the next run.
TEST(CliService, AnInterruptedRunEndsAndTheServiceServesTheNext) {
    ServiceHome home;
    home.start();
    QTemporaryDir folder;
    const QStringList files = copiesIn(folder, {"book.ods"});
    QProcess run;
    ASSERT_FALSE(startAndWaitForOutput(run, files, home.env()).isEmpty());
    ::kill(static_cast<pid_t>(run.processId()), SIGINT);
    ASSERT_TRUE(run.waitForFinished(kWaitBoundMs));
    EXPECT_EQ(run.exitCode(), 130) << run.readAllStandardError().toStdString();
    EXPECT_EQ(home.process().state(), QProcess::Running);

    const Outcome alone =
        runTool({QStringLiteral("--no-service"), fixture("small.ods")}, {}, home.env());
    bool ownSuite = true;
    const Outcome next = runWatching({fixture("small.ods")}, home.env(), ownSuite);
    EXPECT_FALSE(ownSuite);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(next.out, alone.out);
    EXPECT_TRUE(next.err.isEmpty()) << next.err.toStdString();
}

// Once unused for its idle time the service ends by itself, with its suites and its socket.
TEST(CliService, AnIdleServiceEndsAndLeavesNoSuiteRunning) {
    ServiceHome home;
    home.setting("ServiceIdleSeconds=2");
    home.start();
    const Outcome r = runTool({fixture("small.ods")}, {}, home.env());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.isEmpty());
    ASSERT_TRUE(home.process().waitForFinished(kWaitBoundMs));
    EXPECT_EQ(home.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(home.process().exitCode(), 0) << home.process().readAllStandardError().toStdString();
    EXPECT_TRUE(ourSuiteProcesses(home.pid()).empty());
    EXPECT_FALSE(QFile::exists(home.socketPath()));
}

// Started the way the user units start it: the service manager listens at the name and starts
// the service on the first run's connection, handing over its socket. That run is served (it
// starts no suite of its own), and the service, once idle, ends without taking the manager's
// socket with it.
TEST(CliService, ASocketHandedOverByTheServiceManagerServesTheFirstRun) {
    const QString activate =
        QStandardPaths::findExecutable(QStringLiteral("systemd-socket-activate"));
    if (activate.isEmpty()) {
        GTEST_SKIP() << "systemd-socket-activate is not installed";
    }
    ServiceHome home;
    home.setting("ServiceIdleSeconds=2");
    const QString folder = QFileInfo(home.socketPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QStringList args = {QStringLiteral("--listen=") + home.socketPath()};
    for (const QString& name : home.env().keys()) {
        args << QStringLiteral("--setenv=") + name;
    }
    args << toolPath() << QStringLiteral("--serve");
    QProcess manager;
    manager.setProcessEnvironment(home.env());
    manager.start(activate, args);
    ASSERT_TRUE(manager.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(home.socketPath()); }));

    const QStringList files = {fixture("small.ods"), fixture("book.xlsx")};
    const Outcome alone =
        runTool(QStringList{QStringLiteral("--no-service")} + files, {}, home.env());
    bool ownSuite = true;
    const Outcome first = runWatching(files, home.env(), ownSuite);
    EXPECT_FALSE(ownSuite);
    EXPECT_EQ(first.exitCode, alone.exitCode);
    EXPECT_EQ(first.out, alone.out);
    EXPECT_EQ(first.err, alone.err);
    EXPECT_FALSE(alone.out.isEmpty());

    // systemd-socket-activate runs the service in its own process and ends with it.
    ASSERT_TRUE(manager.waitForFinished(kWaitBoundMs));
    EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(manager.exitCode(), 0) << manager.readAllStandardError().toStdString();
    EXPECT_TRUE(ourSuiteProcesses(static_cast<pid_t>(manager.processId())).empty());
}

}  // namespace
