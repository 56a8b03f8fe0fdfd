#pragma once

#include "cli/io/Output.h"
#include "cli/options/CliOptions.h"
#include "cli/shards/ShardRecords.h"
#include "results/RecordWriter.h"

#include <QList>
#include <QStringList>

#include <atomic>

// Putting the jsonl outputs of shards back together into what one run over the whole
// list prints.
namespace tsl::cli {

// The records of all inputs in the order of one run: by file position, each file's records
// in the order met, and of the addresses that share a key only the first.
QList<FoundRecord> mergeRecords(QList<FoundRecord> records);

struct MergeSetup {
    QStringList inputs;  // jsonl files, "-" for standard input
    RecordWriter* writer = nullptr;
    Output* output = nullptr;
    const std::atomic<bool>* stop = nullptr;
    int wakeFd = -1;
    bool partial = false;  // print what the shards at hand give even when some are lacking
};

// Reads every input (reporting each that cannot be read and each line that is not a
// record on stderr) and checks that the shards make one whole list, naming on stderr each
// that is missing, repeated, cut short or of another list. Then, when they do (or partial),
// reports the files the shards could not read as one run reports them and writes the merged
// records. Returns kWriteFailed, else kMergeIncomplete, else kSomeFileFailed when some file,
// input or line was not usable, else kOk.
int runMerge(const MergeSetup& setup);

}  // namespace tsl::cli
