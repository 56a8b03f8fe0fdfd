#pragma once

#include "cli/shards/ShardRecords.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The shards a merge was given, checked for being the whole of one list before any address is
// kept: each shard 1..N once, all cut from the same list and made the same way, each run to
// its end and holding what its last record counts. What is kept of each shard is where it
// stands in its input, never its addresses, so the check costs the same for any N and any
// number of records.
namespace tsl::cli {

// One shard's output found in an input: its first record, the lines after it up to its last
// record (or to the next shard's first record, or the input's end).
struct ShardPart {
    int input = 0;
    qsizetype firstLine = 0;  // line number of the first record
    int64_t from = 0;         // offset of the first record
    int64_t begin = 0;        // offset of the first line after it
    int64_t end = 0;          // offset of the last record, or where the part stops without it
    int64_t to = 0;           // offset just past the part
    ShardStart start;
    bool complete = false;
    ShardEnd last;  // when complete
    int64_t records = 0;
    int32_t lastFile = 0;  // file position of the last address record
    bool badLines = false;
    QString damage;  // the first address record that the shard cannot have written
};

class ShardSet {
public:
    // Lines are taken input by input; shown names the input in messages.
    void beginInput(int input, const QString& shown);
    // One line without its line feed, at offset in the input, next: the offset after it.
    void addLine(QByteArrayView line, int64_t offset, int64_t next, qsizetype lineNumber);
    // A line too long to be one of ours, passed over unread.
    void addLongLine(int64_t offset, int64_t next, qsizetype lineNumber);
    // The input could not be read (why: "No such file or directory"), from offset at on.
    void inputFailed(const QString& why, int64_t at);
    void endInput(int64_t size);

    struct Verdict {
        QStringList problems;      // what keeps the set from being whole, one line each
        std::vector<int> taken;    // one part of each shard of the list most parts name
        QList<FailedFile> failed;  // of the parts taken, by position
        QString runAgain;          // the shards to run again, as "2,5-7"; empty when none
    };
    // Decides what makes the set incomplete. sameBytes tells whether two parts hold the same
    // bytes (two copies of one shard); it is asked only about repeated shards.
    Verdict check(const std::function<bool(const ShardPart&, const ShardPart&)>& sameBytes) const;

    const std::vector<ShardPart>& parts() const { return parts_; }

private:
    void closePart(int64_t at);
    void problem(const QString& text) { problems_.append(text); }
    QString lineName(qsizetype lineNumber) const;
    QString namedIn(const ShardPart& p) const;  // "shard 2/8 in shard-2.jsonl"

    int input_ = 0;
    QString shown_;
    bool open_ = false;
    ShardPart part_;
    std::vector<ShardPart> parts_;
    QStringList problems_;
    QStringList inputs_;  // as shown, by input
    // Of the current input.
    bool looseInInput_ = false;
    bool anyGood_ = false;  // a line that is one of ours
    qsizetype badLines_ = 0;
    qsizetype firstBad_ = 0;
    qsizetype lines_ = 0;
};

}  // namespace tsl::cli
