#include "cli/shards/Merge.h"

#include "cli/io/Messages.h"
#include "cli/io/ReadInput.h"
#include "cli/shards/ShardSet.h"
#include "extraction/ExtractEmails.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tsl::cli {

QList<FoundRecord> mergeRecords(QList<FoundRecord> records) {
    // Each shard wrote its files in order and each file's records in reading order, so a
    // stable sort by position restores the one run's order; an address first met in one
    // shard and again in another keeps its earliest place, as the run's seen set would.
    std::stable_sort(
        records.begin(), records.end(),
        [](const FoundRecord& a, const FoundRecord& b) { return a.where.file < b.where.file; });
    QSet<QString> seen;
    QList<FoundRecord> kept;
    for (FoundRecord& r : records) {
        const QString key = SeenKey(r.address);
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(std::move(r));
        }
    }
    return kept;
}

int runMerge(const MergeSetup& setup) {
    const auto stopped = [&] { return setup.stop && setup.stop->load(); };
    bool someFailed = false;
    ShardSet shards;
    for (const QString& name : setup.inputs) {
        const QString shown = name == QLatin1String("-") ? QStringLiteral("standard input") : name;
        const InputText in = readInput(name, setup.wakeFd);
        if (in.stopped || stopped()) {
            return kOk;
        }
        if (!in.error.isEmpty()) {
            complain(QStringLiteral("%1: %2").arg(shown, in.error));
            someFailed = true;
            continue;
        }
        shards.beginInput(shown);
        const QList<QByteArray> lines = in.bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().isEmpty()) {
                continue;
            }
            if (!shards.add(lines[i], i + 1)) {
                complain(QStringLiteral("%1:%2: not a jsonl record of tessaloom-extract")
                             .arg(shown)
                             .arg(i + 1));
                someFailed = true;
            }
        }
        shards.endInput();
    }
    ShardSet::Result whole = shards.result();
    for (const QString& problem : std::as_const(whole.problems)) {
        complain(problem);
    }
    const bool incomplete = !whole.problems.isEmpty();
    if (incomplete && !setup.partial) {
        return kMergeIncomplete;
    }
    for (const FailedFile& f : std::as_const(whole.failed)) {
        complain(f.message);
    }
    setup.writer->begin();
    for (const FoundRecord& r : mergeRecords(std::move(whole.records))) {
        if (stopped() || setup.output->failed()) {
            break;
        }
        setup.writer->record(r.address, r.where);
    }
    setup.writer->end();
    if (setup.output->failed()) {
        return kWriteFailed;
    }
    if (incomplete) {
        return kMergeIncomplete;
    }
    return someFailed || !whole.failed.isEmpty() ? kSomeFileFailed : kOk;
}

}  // namespace tsl::cli
