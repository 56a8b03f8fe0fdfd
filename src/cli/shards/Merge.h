#pragma once

#include "cli/io/Output.h"
#include "cli/options/CliOptions.h"
#include "cli/shards/ShardRecords.h"
#include "results/RecordWriter.h"

#include <QStringList>

#include <atomic>

// Putting the jsonl outputs of shards back together into what one run over the whole
// list prints.
namespace tsl::cli {

struct MergeSetup {
    QStringList inputs;  // jsonl files, "-" for standard input
    RecordWriter* writer = nullptr;
    Output* output = nullptr;
    const std::atomic<bool>* stop = nullptr;
    int wakeFd = -1;
    bool partial = false;  // print what the shards at hand give even when some are lacking
};

// Reads every input once to check that the shards make one whole list made one way, naming
// on stderr each problem (an input that cannot be read or is not a shard's output, a shard
// missing, repeated, cut short, of another list or made otherwise) and the shards to run
// again. Only then (or with partial) it reads the shards a second time, side by side in the
// order of the files, reports the files they could not read as one run reports them and
// writes each address first met. Standard input, and any input that is not a regular file, is
// kept in a temporary file for the second reading. Memory: the addresses kept, not the
// records read.
// Returns kWriteFailed, else kMergeIncomplete, else kSomeFileFailed when a shard could not
// read some file, else kOk.
int runMerge(const MergeSetup& setup);

}  // namespace tsl::cli
