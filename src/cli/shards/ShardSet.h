#pragma once

#include "cli/shards/ShardRecords.h"

#include <QList>
#include <QStringList>

// The shards a merge was given, checked for being the whole of one list: each shard 1..N
// once, all cut from the same list, each run to its end.
namespace tsl::cli {

class ShardSet {
public:
    // Lines are taken input by input; shown names the input in messages.
    void beginInput(const QString& shown);
    // False for a line that is neither an address record nor a shard record.
    bool add(const QByteArray& line, qsizetype lineNumber);
    void endInput();

    struct Result {
        QStringList problems;        // what keeps the set from being whole, one line each
        QList<FoundRecord> records;  // of the shards taken (unmerged)
        QList<FailedFile> failed;    // of the shards taken, by position
    };
    // Every problem, and the records of one copy of each shard of the list most shards name.
    Result result() const;

private:
    struct Part {
        QString input;
        ShardStart start;
        bool complete = false;
        ShardEnd end;
        QList<FoundRecord> records;
    };
    void closePart();

    QString input_;
    bool open_ = false;
    Part part_;
    QList<Part> parts_;
    QStringList problems_;
    QList<FoundRecord> loose_;  // address records before any shard's first record
    bool looseInInput_ = false;
};

}  // namespace tsl::cli
