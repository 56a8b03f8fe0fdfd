#pragma once

#include "cli/RecordWriter.h"
#include "extraction/ExtractionRun.h"

#include <QList>
#include <QStringList>

#include <atomic>

// Putting the jsonl outputs of shards back together into what one run over the whole
// list prints.
namespace tsl::cli {

struct FoundRecord {
    QString address;
    FoundAt where;  // 0-based sheet, row and column, as the run gives them
};

// One jsonl line back into a record; false for anything that is not one of ours.
bool parseJsonlRecord(const QByteArray& line, FoundRecord& record);

// The records of all inputs in the order of one run: by file position, each file's records
// in the order met, and of the addresses that share a key only the first.
QList<FoundRecord> mergeRecords(QList<FoundRecord> records);

struct MergeSetup {
    QStringList inputs;  // jsonl files, "-" for standard input
    RecordWriter* writer = nullptr;
    Output* output = nullptr;
    const std::atomic<bool>* stop = nullptr;
    int wakeFd = -1;
};

// Reads every input (reporting each that cannot be read and each line that is not a
// record on stderr), then writes the merged records. Returns kOk, kSomeFileFailed when some
// input or line was not usable, or kWriteFailed.
int runMerge(const MergeSetup& setup);

}  // namespace tsl::cli
