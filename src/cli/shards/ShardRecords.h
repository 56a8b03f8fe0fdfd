#pragma once

#include "cli/options/CliOptions.h"
#include "extraction/ExtractionRun.h"
#include "filelist/SpreadsheetKinds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The two records a shard's jsonl holds besides its addresses: the first names the shard, the
// list it was cut from and how it was made, the last is written only when the shard ran to its
// end. Neither has an "address" key, so `jq 'select(.address)'` or `grep '"address"'` leaves
// them out.
namespace tsl::cli {

// How a shard was made: the tool's version and every option that changes what is found or
// how addresses are compared. Shards made differently are never merged.
struct ShardMake {
    bool known = true;  // false for a record of an older tool that names none of this
    QString version = toolVersion();
    bool deep = false;
    bool international = false;
    QStringList kinds = readKinds(spreadsheetExtensions());  // the kinds a folder gives

    // The kinds as a set: case-folded, sorted, each once (--ext matches letter case aside).
    static QStringList readKinds(const QStringList& extensions);
    bool operator==(const ShardMake&) const = default;
};

struct ShardStart {
    ShardStart() = default;
    ShardStart(Shard s, int f, QString l, ShardMake m = {})
        : shard(s), files(f), list(std::move(l)), make(std::move(m)) {}

    Shard shard;
    int files = 0;  // in the whole list
    QString list;   // digest of the whole list
    ShardMake make;
};

struct FailedFile {
    int file = 0;     // position in the whole list
    QString message;  // "PATH: reason", as the run reported it
};

struct ShardEnd {
    Shard shard;
    int filesRead = 0;  // the shard's files, failed ones included
    int64_t addresses = 0;
    QList<FailedFile> failed;  // each report of a failed file, by position
};

// The number of files that failed (a file may have more than one report).
int failedFiles(const ShardEnd& end);

// "sha256:" and the digest of the paths as bytes, each ended by a NUL.
QString listDigest(const QStringList& files);

QByteArray shardStartRecord(const ShardStart& start);
QByteArray shardEndRecord(const ShardEnd& end);

// A jsonl line as one of the two records; false for anything else.
bool parseShardStart(const QByteArray& line, ShardStart& start);
bool parseShardEnd(const QByteArray& line, ShardEnd& end);

// "K/N"
QString shardName(const Shard& shard);

// Positions (from 1) in a whole list of `count` files that shard reads.
QList<int> shardPositions(int count, const Shard& shard);
// How many there are, without listing them.
int64_t shardFileCount(int64_t count, const Shard& shard);

struct FoundRecord {
    QString address;
    FoundAt where;  // 0-based sheet, row and column, as the run gives them
};

// One jsonl line back into a record; false for anything that is not one of ours.
bool parseJsonlRecord(const QByteArray& line, FoundRecord& record);

}  // namespace tsl::cli
