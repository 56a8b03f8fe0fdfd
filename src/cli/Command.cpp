#include "cli/Command.h"

#include "cli/FileMode.h"
#include "cli/Interruption.h"
#include "cli/ServeMode.h"
#include "cli/StdinMode.h"
#include "cli/io/Messages.h"
#include "cli/shards/Merge.h"
#include "common/Resources.h"

#include <fcntl.h>
#include <unistd.h>

namespace tsl::cli {

namespace {

// A closed standard stream would be taken by the next file we open, and our writes or reads
// would land in it.
bool holdClosedDescriptor(int fd) {
    if (Output::isOpen(fd)) {
        return true;
    }
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0 && devnull != fd) {
        ::dup2(devnull, fd);
        ::close(devnull);
    }
    return false;
}

int dispatch(const CliOptions& options, Output& output, Interruption& interruption) {
    switch (options.mode) {
        case CliOptions::Mode::Stdin: {
            const auto writer = makeRecordWriter(options.format, output);
            return runStdinMode(*writer, output, &interruption.flag(), interruption.wakeFd(),
                                options.international);
        }
        case CliOptions::Mode::Merge: {
            const auto writer = makeRecordWriter(options.format, output);
            MergeSetup setup;
            setup.inputs = options.paths;
            setup.writer = writer.get();
            setup.output = &output;
            setup.stop = &interruption.flag();
            setup.wakeFd = interruption.wakeFd();
            setup.partial = options.partial;
            return runMerge(setup);
        }
        case CliOptions::Mode::Files:
        case CliOptions::Mode::ListFiles:
            return runFileMode(options, output, interruption);
        case CliOptions::Mode::Serve:
            return runServeMode(interruption);
        case CliOptions::Mode::Help:
        case CliOptions::Mode::Version:
        case CliOptions::Mode::Invalid:
            break;
    }
    return kUsage;
}

}  // namespace

bool holdStandardDescriptors() {
    // In order: a closed 0 is filled first, so that filling 1 cannot reuse it.
    holdClosedDescriptor(STDIN_FILENO);
    const bool stdoutOpen = holdClosedDescriptor(STDOUT_FILENO);
    holdClosedDescriptor(STDERR_FILENO);
    return stdoutOpen;
}

int runCommand(const CliOptions& options) {
    Output output(STDOUT_FILENO);
    int status = kOk;
    int signalStatus = 0;
    try {
        // Outlives the suite, so that a signal's last resort never races its shutdown.
        Interruption interruption;
        status = dispatch(options, output, interruption);
        if (interruption.requested()) {
            signalStatus = interruption.exitStatus();
        }
    } catch (...) {
        // A thread, a process or a descriptor refused outside a run's files (a run reports
        // its own): by now the suites are ended and their sockets gone.
        if (!outOfResourcesInFlight(true)) {
            throw;
        }
        complain(describeOutOfResources());
        status = kOutOfResources;
    }
    if (!output.failed()) {
        output.close();
    }
    if (output.failed()) {
        const int failedStatus = outputFailed(output);
        if (signalStatus == 0) {
            status = failedStatus;
        }
    }
    return signalStatus != 0 ? signalStatus : status;
}

}  // namespace tsl::cli
