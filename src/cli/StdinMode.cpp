/*
 * Reads all of standard input, which a stop can cut short through the wake descriptor. It decodes
 * the input as UTF-8, scans it once as a single text, then writes every address found between the
 * writer's begin and end.
 */
#include "cli/StdinMode.h"

#include "cli/io/Messages.h"
#include "cli/io/ReadInput.h"
#include "extraction/ExtractEmails.h"

#include <cstdio>

#include <unistd.h>

namespace tsl::cli {

namespace {

struct Stopped {};

}  // namespace

int runStdinMode(RecordWriter& writer, Output& output, const std::atomic<bool>* stop, int wakeFd,
                 bool international) {
    const InputText in = readAllFrom(STDIN_FILENO, wakeFd);
    // A stop while reading returns kOk before begin, so no records are written.
    if (in.stopped) {
        return kOk;
    }
    if (!in.error.isEmpty()) {
        complain(QStringLiteral("cannot read standard input: ") + in.error);
        return kSomeFileFailed;
    }
    const QString text = QString::fromUtf8(in.bytes);
    QStringList found;
    renewSeenAddresses();
    try {
        found = ExtractEmailToArray(
            text,
            [stop] {
                if (stop && stop->load()) {
                    // The scan's callback is how a stop request reaches it. Throwing Stopped
                    // unwinds out of ExtractEmailToArray, and the empty catch below swallows it.
                    // found is then never assigned and stays empty, so only begin and end are
                    // written.
                    throw Stopped{};
                }
            },
            nullptr, ScanOptions{international});
    } catch (const Stopped&) {
    }
    renewSeenAddresses();
    writer.begin();
    for (const QString& address : found) {
        writer.record(address, FoundAt{});
    }
    writer.end();
    // Records report no status one by one. The Output's failed state is checked once, after end.
    return output.failed() ? kWriteFailed : kOk;
}

}  // namespace tsl::cli
