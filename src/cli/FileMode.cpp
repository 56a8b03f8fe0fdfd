#include "cli/FileMode.h"

#include "cli/FileRun.h"
#include "cli/InputList.h"
#include "cli/ProgressPlacement.h"
#include "cli/ServeMode.h"
#include "cli/io/Messages.h"
#include "cli/shards/ShardRecords.h"
#include "common/ErrorReport.h"
#include "common/FileNames.h"
#include "service/ServiceClient.h"
#include "service/ServicePlace.h"
#include "sheets/IsInstalled.h"
#include "sheets/SuiteModule.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace tsl::cli {

namespace {

// Error reports of the run, as "tessaloom-extract: PATH: reason": the window's report
// location means nothing here. None once we are being stopped (a call cut short by ending
// the suite is no fault of the file), and never through the progress line.
class RunReporter final : public ErrorReporter {
public:
    RunReporter(Interruption& interruption, RunMonitor& monitor)
        : previous_(errorReporter()), interruption_(interruption), monitor_(monitor) {
        setErrorReporter(this);
    }
    ~RunReporter() override { setErrorReporter(&previous_); }
    RunReporter(const RunReporter&) = delete;
    RunReporter& operator=(const RunReporter&) = delete;

    void report(const ErrorReport& r) override {
        if (interruption_.requested()) {
            return;
        }
        monitor_.clearLine();
        complain(r.description);
    }

private:
    ErrorReporter& previous_;
    Interruption& interruption_;
    RunMonitor& monitor_;
};

// This user's service, when one of this build and these settings listens; else null, after
// a line saying why unless none was there at all.
std::unique_ptr<service::ServiceClient> connectToService(int suites, Interruption& interruption) {
    service::ClientSetup setup;
    setup.socketPath = service::serviceSocketPath();
    setup.identity = serviceIdentity();
    setup.suites = suites;
    setup.makeLocalSuite = [] { return createModuleSuite(); };
    setup.stop = &interruption.flag();
    QString warning;
    auto client = service::ServiceClient::connect(setup, warning);
    if (!warning.isEmpty()) {
        complain(warning);
    }
    if (client && !client->notice().isEmpty()) {
        // Said as a run alone says it on starting its suites.
        qWarning().noquote() << client->notice();
    }
    return client;
}

int listFiles(const QStringList& files, const CliOptions& options, Output& output) {
    // Written in blocks: a list of many files is one write per block, not one per file.
    constexpr qsizetype kBlock = 64 * 1024;
    const char end = options.nullSeparated ? '\0' : '\n';
    QByteArray block;
    block.reserve(kBlock + 4096);
    for (const int p : shardPositions(static_cast<int>(files.size()), options.shard)) {
        appendEncodedFileName(block, files.at(p - 1));
        block += end;
        if (block.size() >= kBlock) {
            if (!output.write(block)) {
                return kWriteFailed;
            }
            block.clear();
        }
    }
    if (!block.isEmpty() && !output.write(block)) {
        return kWriteFailed;
    }
    return kOk;
}

int extract(const QStringList& files, const CliOptions& options, Output& output,
            Interruption& interruption) {
    const std::unique_ptr<RecordWriter> writer = makeRecordWriter(options.format, output);
    const ProgressPlacement progress =
        placeProgress(options.progress, options.format, STDOUT_FILENO, STDERR_FILENO);
    RunMonitor monitor(options.stats ? stderr : nullptr,
                       progress.draw ? std::make_unique<Progress>(stderr) : nullptr);
    FileRunSetup setup;
    setup.files = files;
    setup.shard = options.shard;
    setup.writer = writer.get();
    setup.output = &output;
    setup.monitor = &monitor;
    setup.stop = &interruption.flag();
    setup.deep = options.deep;
    setup.international = options.international;
    setup.kinds = options.extensions;
    setup.shardRecords = options.shardGiven && options.format == Format::Jsonl;
    const int toRead =
        static_cast<int>(shardPositions(static_cast<int>(files.size()), options.shard).size());
    if (toRead == 0) {
        // Nothing to read here: no suite to start.
        writer->begin();
        if (setup.shardRecords) {
            output.write(shardStartRecord(shardStartOf(setup)));
            output.write(shardEndRecord(ShardEnd{options.shard, 0, 0, {}}));
        }
        writer->end();
        return output.failed() ? kWriteFailed : kOk;
    }
    // No more suites than files: each start costs more than a small file.
    const int count = std::min(suiteCountSetting(), toRead);
    std::unique_ptr<service::ServiceClient> service;
    if (options.useService) {
        service = connectToService(count, interruption);
    }
    std::unique_ptr<SuitePool> ownSuites;
    if (!service) {
        ownSuites = createModuleSuitePool(count);
        if (!interruption.requested()) {
            interruption.setSuiteStarting(true);
            const QString problem = officeSuitesStartupProblem(*ownSuites);
            interruption.setSuiteStarting(false);
            if (!problem.isEmpty()) {
                ownSuites->shutdown();
                if (!interruption.requested()) {
                    // The window's box asks for a screenshot; a terminal needs only the reason.
                    complain(problem == officeSuiteMissingMessage() ? officeSuiteMissingReason()
                                                                    : problem);
                }
                return kSuiteMissing;
            }
        }
    }
    SuitePool& suites = service ? service->pool() : *ownSuites;
    if (progress.eraseBeforeResults) {
        output.setBeforeWrite([&monitor] { monitor.clearLine(); });
    }
    if (service) {
        // The service went away during the run: said once, on the run's own thread.
        setup.betweenSteps = [&service, &monitor] {
            const QString warning = service->takeWarning();
            if (!warning.isEmpty()) {
                monitor.clearLine();
                complain(warning);
            }
        };
    }
    int status = kOk;
    {
        RunReporter reporter(interruption, monitor);
        status = runFiles(setup, suites);
    }
    output.setBeforeWrite({});
    suites.shutdown();
    return status;
}

}  // namespace

int runFileMode(const CliOptions& options, Output& output, Interruption& interruption) {
    const InputList list = buildInputList(options, &interruption.flag(), interruption.wakeFd());
    if (list.stopped) {
        return kOk;
    }
    if (!list.error.isEmpty()) {
        complain(list.error);
        return kUsage;
    }
    // A folder that could not be entered is as a file that could not be read: said, and
    // the run goes on with the rest.
    for (const QString& problem : list.refused) {
        complain(problem);
    }
    const auto withRefused = [&list](int status) {
        return status == kOk && !list.refused.isEmpty() ? kSomeFileFailed : status;
    };
    if (options.mode == CliOptions::Mode::ListFiles) {
        return withRefused(listFiles(list.files, options, output));
    }
    if (list.files.isEmpty()) {
        // Nothing was read: a script must not take that for success.
        complain(QStringLiteral("no files to read"));
        const int status = extract(list.files, options, output, interruption);
        return status == kOk ? kSomeFileFailed : status;
    }
    return withRefused(extract(list.files, options, output, interruption));
}

}  // namespace tsl::cli
