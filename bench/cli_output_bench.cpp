// What writing each address as soon as it is found costs against writing them all at the
// end, per output format; and how fast shard outputs are merged.
#include "cli/io/Output.h"
#include "cli/shards/Merge.h"
#include "results/RecordWriter.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using tsl::FoundAt;
using tsl::cli::Format;

// Where a found address sits. The file number steps every 500 records: record 1234 gives file 3,
// sheet 1, row 234, column 34. The sheet name holds a comma and double quotes, so CSV and JSON
// quoting are exercised.
FoundAt place(int i) {
    FoundAt w;
    w.file = 1 + i / 500;
    w.path = QStringLiteral("/data/archive/2023/customers %1.ods").arg(w.file);
    w.sheet = i % 3;
    w.sheetName = QStringLiteral("Contacts, \"export\"");
    w.row = i % 500;
    w.column = i % 40;
    return w;
}

QString address(int i) {
    return QStringLiteral("person%1@mail%2.example.com").arg(i).arg(i % 97);
}

// Each record goes out in a write of its own, as the tool does.
void BM_WriteEach(benchmark::State& state, Format format) {
    const int n = static_cast<int>(state.range(0));
    // Writing to /dev/null keeps the measured cost on encoding and system calls, not on storage.
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        // A fresh Output and writer each iteration, so begin and end, and whatever they write, are
        // timed every time.
        tsl::cli::Output out(devnull);
        const auto writer = tsl::cli::makeRecordWriter(format, out);
        writer->begin();
        for (int i = 0; i < n; ++i) {
            writer->record(address(i), place(i));
        }
        writer->end();
    }
    ::close(devnull);
    state.SetItemsProcessed(state.iterations() * n);
}

// The same records encoded into one buffer and written once at the end.
void BM_WriteAtEnd(benchmark::State& state, Format format) {
    const int n = static_cast<int>(state.range(0));
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        QByteArray all;
        for (int i = 0; i < n; ++i) {
            switch (format) {
                case Format::Csv:
                    all += tsl::cli::csvRecord(address(i), place(i));
                    break;
                case Format::Jsonl:
                    all += tsl::cli::jsonlRecord(address(i), place(i));
                    break;
                // Lines format: the bare address followed by a newline.
                default:
                    all += address(i).toUtf8() + '\n';
            }
        }
        tsl::cli::Output(devnull).write(all);
    }
    ::close(devnull);
    state.SetItemsProcessed(state.iterations() * n);
}

// Three shards' jsonl outputs of one list, a third of each shard's addresses met again in
// another shard, as files.
QStringList shardFiles(const QTemporaryDir& dir, int n) {
    QByteArray shards[3];
    // Three files per 300 records, plus three: 10,000 records give 3 × 34 = 102 files.
    const int files = 3 * (n / 300 + 1);
    QStringList list;
    for (int f = 1; f <= files; ++f) {
        list.append(QStringLiteral("/data/%1.ods").arg(f));
    }
    int64_t counts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        shards[k] = tsl::cli::shardStartRecord(
            tsl::cli::ShardStart{{k + 1, 3}, files, tsl::cli::listDigest(list)});
    }
    for (int i = 0; i < n; ++i) {
        FoundAt w = place(i);
        // Record i goes to shard i % 3 and to file 1 + i % 3 + 3 × (i / 300), so shard k+1 sees
        // files k+1, k+4, k+7 and so on.
        w.file = 1 + (i % 3) + 3 * (i / 300);
        // From i = 5 on, shard 3's records repeat the address of record i − 2, which is in shard
        // 1: i = 5 carries address 3.
        const int id = i % 3 == 2 && i > 3 ? i - 2 : i;
        shards[i % 3] += tsl::cli::jsonlRecord(address(id), w);
        ++counts[i % 3];
    }
    QStringList paths;
    for (int k = 0; k < 3; ++k) {
        const tsl::cli::Shard shard{k + 1, 3};
        // Each shard's end record carries its file count and the number of records written to it.
        shards[k] += tsl::cli::shardEndRecord(tsl::cli::ShardEnd{
            shard, static_cast<int>(tsl::cli::shardFileCount(files, shard)), counts[k], {}});
        const QString path = dir.filePath(QStringLiteral("shard-%1.jsonl").arg(k + 1));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(shards[k]);
        paths.append(path);
    }
    return paths;
}

// The whole merge: both readings of three shard files, into /dev/null.
void BM_Merge(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QStringList inputs = shardFiles(dir, n);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        tsl::cli::Output out(devnull);
        const auto writer = tsl::cli::makeRecordWriter(Format::Lines, out);
        tsl::cli::MergeSetup setup;
        setup.inputs = inputs;
        setup.writer = writer.get();
        setup.output = &out;
        // A failed merge marks the benchmark as an error instead of reporting its time.
        if (tsl::cli::runMerge(setup) != tsl::cli::kOk) {
            state.SkipWithError("the merge failed");
        }
    }
    ::close(devnull);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_CAPTURE(BM_WriteEach, lines, Format::Lines)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_WriteAtEnd, lines, Format::Lines)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_WriteEach, csv, Format::Csv)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_WriteAtEnd, csv, Format::Csv)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_WriteEach, jsonl, Format::Jsonl)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(BM_WriteAtEnd, jsonl, Format::Jsonl)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Merge)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
