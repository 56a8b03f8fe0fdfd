// Reading ahead: bounded in files and bytes however slow the run is, and the run's thread
// lets events through while it waits.
#include "extraction/ReadAhead.h"
#include "support/FakeSuite.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace tsl::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The run's side: keeps every cell handed over, in order, and may be slow.
class TakingSink final : public ReadSink {
public:
    using Cell = std::tuple<int, int32_t, int32_t, int32_t, QString>;  // file, sheet, row, col
    std::vector<Cell> cells;
    int file = 0;
    int parts = 0;
    milliseconds slowness{0};
    std::function<void()> onPart;

    void sheetStarted(int32_t index, const QString&) override { sheet_ = index; }
    void cellsRead(std::vector<CellText>& read, int64_t) override {
        ++parts;
        for (const CellText& c : read) {
            cells.emplace_back(file, sheet_, c.row, c.column, c.text);
        }
        if (onPart) {
            onPart();
        }
        std::this_thread::sleep_for(slowness);
    }

private:
    int32_t sheet_ = 0;
};

struct Pool {
    Pool(const FakeSuite& prototype, int size) {
        std::vector<OfficeSuite*> raw;
        for (int k = 0; k < size; ++k) {
            members.push_back(prototype.sibling());
            raw.push_back(members.back().get());
        }
        pool = std::make_unique<SuitePool>(raw);
    }
    int blocksRead() const {
        int sum = 0;
        for (const auto& m : members) {
            sum += m->blocksRead;
        }
        return sum;
    }
    std::vector<std::unique_ptr<FakeSuite>> members;
    std::unique_ptr<SuitePool> pool;
};

QString path(int f) {
    return QStringLiteral("/r/%1.ods").arg(f);
}

// Files of six sheets of 40 texts of about 100 characters, each holding "@": one block, and
// so one part of about 10 KB, per sheet.
void addManyTexts(FakeSuite& suite, int files) {
    for (int f = 1; f <= files; ++f) {
        std::vector<FakeSheet> sheets;
        for (int s = 0; s < 6; ++s) {
            FakeSheet sheet;
            for (int r = 0; r < 40; ++r) {
                sheet.push_back({QStringLiteral("%1 f%2s%3r%4@example.com")
                                     .arg(QString(80, QLatin1Char('x')))
                                     .arg(f)
                                     .arg(s)
                                     .arg(r)});
            }
            sheets.push_back(std::move(sheet));
        }
        suite.addWorkbook(path(f), std::move(sheets));
    }
}

TEST(ReadAhead, ASlowRunHoldsTheReadersToTheFileAndByteLimitsAndGetsEverythingInOrder) {
    constexpr int kFiles = 20;
    FakeSuite prototype;
    addManyTexts(prototype, kFiles);
    std::atomic<int> current = 1;  // the file the run is on
    std::atomic<int> mostAhead = 0;
    prototype.onOpen([&](const QString& p) {
        const int f = p.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toInt();
        int seen = mostAhead;
        while (f - current > seen && !mostAhead.compare_exchange_weak(seen, f - current)) {
        }
    });
    Pool readers(prototype, 2);
    const ReadAheadLimits limits{3, 40000, 20000};
    ReadAhead reader(*readers.pool, kFiles, path, limits);

    TakingSink sink;
    sink.slowness = milliseconds(2);
    int mostHeldBlocks = 0;  // read by the suites, not yet taken by the run
    sink.onPart = [&] {
        mostHeldBlocks = std::max(mostHeldBlocks, readers.blocksRead() - sink.parts);
    };
    for (int f = 1; f <= kFiles; ++f) {
        sink.file = f;
        EXPECT_EQ(reader.path(f), path(f));
        reader.take(f, sink, {});
        current = f + 1;  // from here on the reading may run ahead of the next one
        reader.release(f);
    }

    std::vector<TakingSink::Cell> expected;
    for (int f = 1; f <= kFiles; ++f) {
        for (int s = 0; s < 6; ++s) {
            for (int r = 0; r < 40; ++r) {
                expected.emplace_back(f, s, r, 0,
                                      QStringLiteral("%1 f%2s%3r%4@example.com")
                                          .arg(QString(80, QLatin1Char('x')))
                                          .arg(f)
                                          .arg(s)
                                          .arg(r));
            }
        }
    }
    EXPECT_TRUE(sink.cells == expected);
    // Never more than three files begun past the one the run was on.
    EXPECT_LE(mostAhead, limits.filesAhead);
    EXPECT_LE(reader.peak().filesAhead, limits.filesAhead);
    // One part is about 10.6 KB: 60 KB of limits and one part per reader in hand.
    const int64_t part = 40 * (int64_t{sizeof(CellText)} + 32 + 2 * 109) + 128;
    EXPECT_LE(reader.peak().bytes, limits.bytesAhead + limits.bytesCurrent + 2 * part);
    EXPECT_LE(mostHeldBlocks, (limits.bytesAhead + limits.bytesCurrent) / part + 2 + 2);
    // Without the byte limits the readers would have held the whole window: 4 files of 6.
    EXPECT_GT(readers.blocksRead(), 4 * 6);
}

TEST(ReadAhead, WhileOneSuiteReadsABigFileTheOthersGoOnWithTheSmallOnesAfterIt) {
    constexpr int kFiles = 41;  // a big one, then small ones
    FakeSuite prototype;
    addManyTexts(prototype, kFiles);
    std::mutex mutex;
    std::condition_variable changed;
    bool bigMayEnd = false;
    int smallOpened = 0;
    prototype.onOpen([&](const QString& p) {
        std::unique_lock lock(mutex);
        if (p == path(1)) {
            changed.wait(lock, [&] { return bigMayEnd; });
        } else {
            ++smallOpened;
            changed.notify_all();
        }
    });
    Pool readers(prototype, 2);
    ReadAhead reader(*readers.pool, kFiles, path);  // the default bounds
    {
        // The other suite reads all 40 small files while the big one is still loading.
        std::unique_lock lock(mutex);
        const bool all =
            changed.wait_for(lock, kWaitBound, [&] { return smallOpened == kFiles - 1; });
        EXPECT_TRUE(all) << smallOpened << " of " << kFiles - 1 << " small files read";
        bigMayEnd = true;
    }
    changed.notify_all();
    TakingSink sink;
    for (int f = 1; f <= kFiles; ++f) {
        sink.file = f;
        reader.take(f, sink, {});
        reader.release(f);
    }
    ASSERT_EQ(sink.cells.size(), size_t{kFiles} * 6 * 40);
    EXPECT_EQ(std::get<0>(sink.cells.front()), 1);
    EXPECT_EQ(std::get<0>(sink.cells.back()), kFiles);
    EXPECT_TRUE(std::is_sorted(
        sink.cells.begin(), sink.cells.end(),
        [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); }));
}

TEST(ReadAhead, StoppingWhileReadersAreHeldBackEndsThemAndClosesTheirDocuments) {
    FakeSuite prototype;
    addManyTexts(prototype, 8);
    Pool readers(prototype, 3);
    {
        ReadAhead reader(*readers.pool, 8, path, {4, 5000, 5000});
        TakingSink sink;
        sink.onPart = [] { throw ReadStopped{}; };  // the program ends in the first part
        EXPECT_THROW(reader.take(1, sink, {}), ReadStopped);
    }
    int open = 0;
    for (const auto& m : readers.members) {
        open += m->openDocuments;
    }
    EXPECT_EQ(open, 0);
}

TEST(ReadAhead, WaitingLetsEventsThroughAtABoundedRateAlsoWhileSlowPartsTrickleIn) {
    FakeSuite prototype;
    FakeSheet tall;
    for (int r = 0; r < 40 * 512; ++r) {
        tall.push_back({r % 512 == 0 ? QStringLiteral("r%1@example.com").arg(r) : QString()});
    }
    prototype.addWorkbook(path(1), {tall});  // six blocks (512, 1024... rows), 4 ms each
    prototype.pace(path(1), milliseconds(0), milliseconds(4));
    prototype.addWorkbook(path(2), {FakeSheet{{QStringLiteral("late@example.com")}}});
    prototype.hangOn(path(2));
    // The first file is loaded once the run has waited for it a while, so its parts can only
    // come in while the run takes it, 4 ms apart: less than a slice.
    std::atomic<bool> gate = false;
    prototype.onOpen([&](const QString& p) {
        if (p == path(1)) {
            waitUntil([&gate] { return gate.load(); });
        }
    });
    Pool readers(prototype, 1);
    ReadAhead reader(*readers.pool, 2, path);

    std::vector<Clock::time_point> calls;
    TakingSink sink;
    reader.take(1, sink, [&] {
        calls.push_back(Clock::now());
        gate = true;
    });
    EXPECT_EQ(sink.cells.size(), 40u);
    EXPECT_GE(calls.size(), 2u);  // the one that let the file load, and on while it trickled
    reader.release(1);

    // A hung load: the run waits, letting events through, until the third time ends it.
    calls.clear();
    EXPECT_THROW(reader.take(2, sink,
                             [&] {
                                 calls.push_back(Clock::now());
                                 if (calls.size() == 3) {
                                     prototype.tripHangs();
                                 }
                             }),
                 SuiteError);
    EXPECT_GE(calls.size(), 3u);
    for (size_t k = 1; k < calls.size(); ++k) {
        EXPECT_GE(calls[k] - calls[k - 1], ReadAhead::kWaitSlice);  // a wait, never a spin
    }
}

}  // namespace
}  // namespace tsl::test
