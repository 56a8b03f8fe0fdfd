/*
 * Rebuilds one run's output from the jsonl files of shards. runMerge reads each input whole and
 * feeds its non-blank lines to a ShardSet with their 1-based line numbers, reporting unusable
 * inputs and lines as it goes. Once all inputs are read, the set's problems and failed files are
 * reported. mergeRecords then puts the records back in run order, and they pass through the writer
 * between begin and end. A stop or a failed output cuts the writing short, but end is still
 * called.
 */
#include "cli/Merge.h"

#include "cli/Command.h"
#include "cli/ReadInput.h"
#include "cli/ShardSet.h"
#include "extraction/ExtractEmails.h"
#include "extraction/PlaceName.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tsl::cli {

namespace {

// A whole number from first up to the limit of a 32-bit count.
bool wholeNumber(const QJsonValue& v, int64_t first, int32_t& out) {
    // Anything but a JSON number is refused; JSON has no separate integer type, so whole numbers
    // arrive as doubles.
    if (!v.isDouble()) {
        return false;
    }
    const double d = v.toDouble();
    // Fractions, values below first and values past the 32-bit maximum are refused: with first 1,
    // 3.0 gives 3, while 2.5, 0 and 3e9 give false.
    if (d != std::floor(d) || d < static_cast<double>(first) ||
        d > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(d);
    return true;
}

}  // namespace

bool parseJsonlRecord(const QByteArray& line, FoundRecord& record) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    const QJsonObject o = doc.object();
    const QJsonValue address = o.value(QStringLiteral("address"));
    const QJsonValue path = o.value(QStringLiteral("path"));
    const QJsonValue sheetName = o.value(QStringLiteral("sheet_name"));
    if (!address.isString() || address.toString().isEmpty() || !path.isString() ||
        !sheetName.isString()) {
        return false;
    }
    int32_t file = 0;
    int32_t sheet = 0;
    int32_t row = 0;
    int32_t column = 0;
    // File and sheet are 1-based in the jsonl; file is stored as read, while sheet is made 0-based
    // below.
    if (!wholeNumber(o.value(QStringLiteral("file")), 1, file) ||
        !wholeNumber(o.value(QStringLiteral("sheet")), 1, sheet)) {
        return false;
    }
    // Outputs made before "where" existed hold cell texts only.
    Place place = Place::Cell;
    const QJsonValue where = o.value(QStringLiteral("where"));
    if (!where.isUndefined() && !(where.isString() && placeFromName(where.toString(), place))) {
        return false;
    }
    const QJsonValue rowValue = o.value(QStringLiteral("row"));
    const QJsonValue columnValue = o.value(QStringLiteral("column"));
    // Only a place other than a cell may give both row and column as null, and they then become -1
    // after the shift below; a cell at row 1, column 1 becomes 0, 0.
    if (place != Place::Cell && rowValue.isNull() && columnValue.isNull()) {
        row = column = 0;  // in no cell: a header, a footer, a shape on the page
    } else if (!wholeNumber(rowValue, 1, row) || !wholeNumber(columnValue, 1, column)) {
        return false;
    }
    record.address = address.toString();
    record.where.file = file;
    record.where.path = path.toString();
    record.where.sheet = sheet - 1;
    record.where.sheetName = sheetName.toString();
    record.where.row = row - 1;
    record.where.column = column - 1;
    record.where.place = place;
    return true;
}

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
        // A stop while reading returns at once, before anything is written.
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
        // Blank lines are skipped but still counted, so the line number in a complaint matches the
        // input's own lines.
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
    // A shard set with problems ends the merge before any output unless partial is set.
    if (incomplete && !setup.partial) {
        return kMergeIncomplete;
    }
    for (const FailedFile& f : std::as_const(whole.failed)) {
        complain(f.message);
    }
    setup.writer->begin();
    for (const FoundRecord& r : mergeRecords(std::move(whole.records))) {
        // Checked before each record: a failed output or a stop ends the writing, and end below
        // still closes what was begun.
        if (stopped() || setup.output->failed()) {
            break;
        }
        setup.writer->record(r.address, r.where);
    }
    setup.writer->end();
    // The results rank in this order: a failed write first, then an incomplete set, then any
    // unusable input, line or failed file.
    if (setup.output->failed()) {
        return kWriteFailed;
    }
    if (incomplete) {
        return kMergeIncomplete;
    }
    return someFailed || !whole.failed.isEmpty() ? kSomeFileFailed : kOk;
}

}  // namespace tsl::cli
