#pragma once

#include "cli/RunMonitor.h"
#include "cli/io/Output.h"
#include "cli/options/CliOptions.h"
#include "cli/shards/ShardRecords.h"
#include "results/RecordWriter.h"
#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <atomic>
#include <functional>

namespace tsl::cli {

struct FileRunSetup {
    QStringList files;  // the whole list, in order
    Shard shard;        // the part of it this run reads
    RecordWriter* writer = nullptr;
    Output* output = nullptr;                 // the writer's, to see a failed write
    RunMonitor* monitor = nullptr;            // optional
    const std::atomic<bool>* stop = nullptr;  // optional: set ends the run between steps
    bool deep = false;                        // links, notes, shapes, headers and footers too
    bool international = false;               // addresses beyond ASCII too
    QStringList kinds;  // the extensions folders were read with (named in the shard record)
    // jsonl of a shard: the record naming the shard and its list first, and the record of
    // a shard that ran to its end (counts, failed files) last.
    bool shardRecords = false;
    // Called on the run's thread between its steps (each file, and while it waits).
    std::function<void()> betweenSteps;
};

// Runs the extraction over the shard's files in order with the given suite, writing each
// kept address as soon as it is known, with the positions of the whole list. Error
// reports go to the process-wide reporter (stderr by default).
// Returns kOk when every file was read, kSomeFileFailed when some was not, kWriteFailed
// when the output failed (the run ends there). A stopped run returns what it had so far.
int runFiles(const FileRunSetup& setup, OfficeSuite& suite);
// The same with the suites of the pool reading side by side. The caller ends them right
// after the run, so the last documents are left open.
int runFiles(const FileRunSetup& setup, SuitePool& suites);

// The first record of the setup's shard: the shard, its list and how it is made.
ShardStart shardStartOf(const FileRunSetup& setup);

}  // namespace tsl::cli
