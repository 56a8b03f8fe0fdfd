#include "cli/shards/ShardSet.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tsl::cli {

namespace {

QString named(const Shard& shard, int count) {
    return QStringLiteral("shard %1/%2").arg(shard.index).arg(count);
}

// Shards cut from the same list with the same count belong together.
QString listKey(const ShardStart& s) {
    return QStringLiteral("%1 %2 %3").arg(s.list).arg(s.files).arg(s.shard.count);
}

}  // namespace

void ShardSet::beginInput(const QString& shown) {
    input_ = shown;
    looseInInput_ = false;
}

bool ShardSet::add(const QByteArray& line, qsizetype lineNumber) {
    FoundRecord record;
    if (parseJsonlRecord(line, record)) {
        if (open_) {
            part_.records.append(std::move(record));
        } else {
            if (!looseInInput_) {
                problems_.append(QStringLiteral("%1:%2: addresses of no shard (made without "
                                                "--shard, or the shard's first record is lost)")
                                     .arg(input_)
                                     .arg(lineNumber));
                looseInInput_ = true;
            }
            loose_.append(std::move(record));
        }
        return true;
    }
    ShardStart start;
    if (parseShardStart(line, start)) {
        closePart();
        part_ = Part{};
        part_.input = input_;
        part_.start = start;
        open_ = true;
        return true;
    }
    ShardEnd end;
    if (parseShardEnd(line, end)) {
        if (!open_ || end.shard.index != part_.start.shard.index ||
            end.shard.count != part_.start.shard.count) {
            problems_.append(QStringLiteral("%1:%2: the last record of shard %3 comes without "
                                            "its first")
                                 .arg(input_)
                                 .arg(lineNumber)
                                 .arg(shardName(end.shard)));
            return true;
        }
        part_.complete = true;
        part_.end = end;
        closePart();
        return true;
    }
    return false;
}

void ShardSet::endInput() {
    closePart();
}

void ShardSet::closePart() {
    if (open_) {
        parts_.append(std::move(part_));
        part_ = Part{};
        open_ = false;
    }
}

ShardSet::Result ShardSet::result() const {
    Result r;
    r.problems = problems_;
    r.records = loose_;
    if (parts_.isEmpty()) {
        r.problems.append(QStringLiteral("no shard given (their jsonl outputs of --shard K/N)"));
        return r;
    }
    // The list most shards were cut from; on a tie the first met.
    QHash<QString, int> votes;
    for (const Part& p : parts_) {
        ++votes[listKey(p.start)];
    }
    QString chosen;
    for (const Part& p : parts_) {
        if (chosen.isEmpty() || votes.value(listKey(p.start)) > votes.value(chosen)) {
            chosen = listKey(p.start);
        }
    }
    const Part* reference = nullptr;
    for (const Part& p : parts_) {
        if (listKey(p.start) == chosen) {
            reference = &p;
            break;
        }
    }
    const int n = reference->start.shard.count;
    QList<QList<const Part*>> byIndex(n + 1);
    for (const Part& p : parts_) {
        if (listKey(p.start) != chosen) {
            r.problems.append(QStringLiteral("%1 in %2 is of another list than %3 in %4")
                                  .arg(named(p.start.shard, p.start.shard.count), p.input,
                                       named(reference->start.shard, n), reference->input));
            continue;
        }
        byIndex[p.start.shard.index].append(&p);
    }
    for (int k = 1; k <= n; ++k) {
        const QList<const Part*>& copies = byIndex.at(k);
        const QString name = named(Shard{k, n}, n);
        if (copies.isEmpty()) {
            r.problems.append(name + QStringLiteral(" is missing"));
            continue;
        }
        if (copies.size() > 1) {
            QStringList where;
            for (const Part* p : copies) {
                where.append(p->input);
            }
            r.problems.append(QStringLiteral("%1 is given more than once (%2)")
                                  .arg(name, where.join(QStringLiteral(", "))));
        }
        // One copy only: a complete one where there is one.
        const auto complete =
            std::find_if(copies.begin(), copies.end(), [](const Part* p) { return p->complete; });
        const Part& taken = complete != copies.end() ? **complete : *copies.front();
        r.records.append(taken.records);
        if (!taken.complete) {
            r.problems.append(QStringLiteral("%1 in %2 is incomplete: it ends before its last "
                                             "record (stopped, or still running)")
                                  .arg(name, taken.input));
            continue;
        }
        const auto expected = shardPositions(reference->start.files, taken.start.shard).size();
        if (taken.end.filesRead != expected || taken.end.addresses != taken.records.size()) {
            r.problems.append(QStringLiteral("%1 in %2 does not hold what its last record counts "
                                             "(%3 of %4 files, %5 addresses where %6 are)")
                                  .arg(name, taken.input)
                                  .arg(taken.end.filesRead)
                                  .arg(expected)
                                  .arg(taken.end.addresses)
                                  .arg(taken.records.size()));
        }
        r.failed.append(taken.end.failed);
    }
    std::stable_sort(r.failed.begin(), r.failed.end(),
                     [](const FailedFile& a, const FailedFile& b) { return a.file < b.file; });
    return r;
}

}  // namespace tsl::cli
