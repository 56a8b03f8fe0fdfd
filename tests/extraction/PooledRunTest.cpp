// Runs that read ahead on pools of suites give exactly what reading one file at a time gives.
#include "extraction/ExtractionRun.h"
#include "sheets/IsInstalled.h"
#include "sheets/SuitePool.h"
#include "support/FakeSuite.h"
#include "support/RunRecord.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

namespace tsl::test {
namespace {

using std::chrono::milliseconds;

// Pool members that share prototype's workbooks and per-file behaviour.
struct FakePool {
    FakePool(const FakeSuite& prototype, int size) {
        std::vector<OfficeSuite*> raw;
        for (int k = 0; k < size; ++k) {
            members.push_back(prototype.sibling());
            raw.push_back(members.back().get());
        }
        pool = std::make_unique<SuitePool>(raw);
    }
    int total(std::atomic<int> FakeSuite::*counter) const {
        int sum = 0;
        for (const auto& m : members) {
            sum += (*m).*counter;
        }
        return sum;
    }
    std::vector<std::unique_ptr<FakeSuite>> members;
    std::unique_ptr<SuitePool> pool;
};

// A list of files of every kind: workbooks of varied size whose addresses repeat across
// files in other letter cases, files that fail to load or are no spreadsheets, connections
// that die while a file loads or is read, files read slowly, repeated entries.
struct Table {
    FakeSuite prototype;
    QStringList files;
    QSet<int> failingFileAt;

    Table(unsigned seed, int count) {
        std::mt19937 random(seed);
        const auto roll = [&](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        const auto address = [&] {
            const int k = roll(60);
            QString a = QStringLiteral("user%1@host%2.example").arg(k).arg(k % 7);
            if (roll(3) == 0) {
                a = a.toUpper();
            } else if (roll(3) == 0) {
                a[0] = a[0].toUpper();
            }
            return a;
        };
        const auto cell = [&]() -> QString {
            switch (roll(10)) {
                case 0:
                    return address() + QStringLiteral(" ") + address();
                case 1:
                    return QStringLiteral("Write to ") + address() + QStringLiteral(".");
                case 2:
                    return address();
                case 3:
                    return QStringLiteral("not@valid");
                case 4:
                    return QStringLiteral("%1").arg(random());
                default:
                    return roll(2) ? QString() : QStringLiteral("plain words");
            }
        };
        for (int f = 0; f < count; ++f) {
            if (f > 2 && roll(10) == 0) {
                files << files.at(roll(static_cast<int>(files.size())));  // listed again
                continue;
            }
            const QString path = QStringLiteral("/t/%1/%2.ods").arg(seed).arg(f);
            files << path;
            const int kind = roll(100);
            if (kind < 6) {
                prototype.addUnloadable(path);
                continue;
            }
            if (kind < 10) {
                prototype.addNonSpreadsheet(path);
                continue;
            }
            if (kind < 13) {
                prototype.addNoDocument(path);
                continue;
            }
            if (kind < 16) {
                continue;  // missing
            }
            std::vector<FakeSheet> sheets(static_cast<size_t>(1 + roll(3)));
            for (FakeSheet& sheet : sheets) {
                const int rows = roll(12) == 0 ? 700 + roll(600) : roll(30);
                const int columns = 1 + roll(4);
                for (int r = 0; r < rows; ++r) {
                    FakeRow row;
                    for (int c = 0; c < columns; ++c) {
                        row.push_back(cell());
                    }
                    sheet.push_back(std::move(row));
                }
            }
            prototype.addWorkbook(path, std::move(sheets));
            if (kind < 19) {
                prototype.connectionDiesOn(path, FakeSuite::DeathPoint::Load);
            } else if (kind < 23) {
                prototype.connectionDiesOn(path, FakeSuite::DeathPoint::Read);
            }
            if (roll(3) == 0) {
                prototype.pace(path, milliseconds(roll(4)), milliseconds(roll(2)));
            }
        }
        failingFileAt.insert(1 + roll(count));
    }
};

using Case = std::tuple<unsigned, int, bool>;  // seed, suites, tight limits

class PooledRun : public ::testing::TestWithParam<Case> {};

TEST_P(PooledRun, GivesWhatReadingOneFileAtATimeGives) {
    const auto [seed, suites, tight] = GetParam();
    Table table(seed, 40);
    auto one = table.prototype.sibling();
    const RunOutcome expected = oneAtATime(*one, table.files, table.failingFileAt);

    FakePool fakes(table.prototype, suites);
    ExtractionRun run(*fakes.pool);
    if (tight) {
        // Readers are held back all the time: two files ahead, a few texts each.
        run.setReadAheadLimits({2, 2000, 1000});
    }
    RecordingHost host;
    host.files = table.files;
    host.failingFileAt = table.failingFileAt;
    const RunOutcome got = recordRun(run, host);

    ASSERT_FALSE(expected.results.isEmpty());
    ASSERT_FALSE(expected.reports.empty());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(run.failedFiles(), static_cast<int>(expected.reports.size()));
    EXPECT_FALSE(run.IsExtracting());
    EXPECT_EQ(fakes.total(&FakeSuite::openDocuments), 0);
    EXPECT_EQ(fakes.total(&FakeSuite::loads), one->loads);  // every file read once
}

INSTANTIATE_TEST_SUITE_P(Tables, PooledRun,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u),
                                            ::testing::Values(1, 2, 3, 4), ::testing::Bool()),
                         [](const auto& p) {
                             return "seed" + std::to_string(std::get<0>(p.param)) + "_pool" +
                                    std::to_string(std::get<1>(p.param)) +
                                    (std::get<2>(p.param) ? "_tight" : "");
                         });

// Deaths counted by connection only make sense on one suite: the k-th connection is the
// k-th file there.
TEST(PooledRunOnOneSuite, DeadConnectionsFailTheirFilesOnlyAsWhenReadOneAtATime) {
    Table table(7, 30);
    table.prototype.connectionDiesAt(3, FakeSuite::DeathPoint::Connect);
    table.prototype.connectionDiesAt(9, FakeSuite::DeathPoint::Read);
    table.prototype.connectionDiesAt(10, FakeSuite::DeathPoint::Load);
    // Siblings do not take the count-based deaths: give the same to both by hand.
    FakeSuite* runSuite = &table.prototype;
    auto one = table.prototype.sibling();
    one->connectionDiesAt(3, FakeSuite::DeathPoint::Connect);
    one->connectionDiesAt(9, FakeSuite::DeathPoint::Read);
    one->connectionDiesAt(10, FakeSuite::DeathPoint::Load);
    const RunOutcome expected = oneAtATime(*one, table.files, table.failingFileAt);

    ExtractionRun run(*runSuite);
    RecordingHost host;
    host.files = table.files;
    host.failingFileAt = table.failingFileAt;
    EXPECT_EQ(recordRun(run, host), expected);
}

TEST(PooledRunHang, AHungFileFailsAloneInItsPlaceWhileTheOtherSuitesReadOn) {
    FakeSuite prototype;
    QStringList files;
    for (int f = 1; f <= 12; ++f) {
        const QString path = QStringLiteral("/h/%1.ods").arg(f);
        prototype.addWorkbook(path, {FakeSheet{{QStringLiteral("a%1@example.com").arg(f)},
                                               {QStringLiteral("shared@example.com")}}});
        files << path;
    }
    const QString hung = files.at(2);
    prototype.hangOn(hung);
    std::mutex mutex;
    QStringList opened;
    prototype.onOpen([&](const QString& path) {
        std::lock_guard lock(mutex);
        opened << path;
    });
    FakePool fakes(prototype, 3);
    // The hang ends (as when the watchdog ends a hung suite) only once files after it have
    // been loaded by the other suites, or when the wait for that gives up.
    std::atomic<bool> othersReadOn = false;
    std::atomic<bool> finished = false;
    std::jthread watchdog([&] {
        waitUntil([&] {
            std::lock_guard lock(mutex);
            othersReadOn = fakes.members[0]->hanging() && opened.contains(files.at(3)) &&
                           opened.contains(files.at(4)) && opened.contains(files.at(5));
            return othersReadOn || finished;
        });
        prototype.tripHangs();
    });

    ExtractionRun run(*fakes.pool);
    RecordingHost host;
    host.files = files;
    const RunOutcome got = recordRun(run, host);
    finished = true;
    watchdog.join();

    EXPECT_TRUE(othersReadOn);
    auto reference = prototype.sibling();  // the hang is tripped for good: it fails at once
    EXPECT_EQ(got, oneAtATime(*reference, files));
    ASSERT_EQ(got.reports.size(), 1u);
    EXPECT_EQ(std::get<0>(got.reports[0]),
              hung + ": The office suite did not answer within 120 seconds and was ended.");
    EXPECT_EQ(std::get<2>(got.reports[0]), 122);
    EXPECT_EQ(got.results.size(), 12);  // 11 files' own addresses and the shared one
    EXPECT_TRUE(std::get<6>(got.summaries[2]));
}

// A file is timed from the start of its reading, which may come well before the run reaches
// it: one that hung until it was ended never shows less time than it hung (as a time-out's
// message names the bound, its stats line must not say less).
TEST(PooledRunTime, AFileReadAheadCountsFromTheStartOfItsReading) {
    FakeSuite prototype;
    const QString slow = QStringLiteral("/t/slow.ods");
    const QString hung = QStringLiteral("/t/hung.ods");
    prototype.addWorkbook(slow, {FakeSheet{{QStringLiteral("a@example.com")}}});
    prototype.addWorkbook(hung, {FakeSheet{{QStringLiteral("b@example.com")}}});
    prototype.pace(slow, milliseconds(900));
    prototype.hangOn(hung);
    std::atomic<bool> hungOpened = false;
    prototype.onOpen([&](const QString& path) {
        if (path == hung) {
            hungOpened = true;
        }
    });
    FakePool fakes(prototype, 2);
    // The hang is ended 400 ms after it began, while the run is still on the slow file.
    constexpr auto kHang = milliseconds(400);
    std::jthread watchdog([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!hungOpened && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(milliseconds(1));
        }
        std::this_thread::sleep_for(kHang);
        prototype.tripHangs();
    });

    struct TimingHost final : RecordingHost {
        std::vector<FileSummary> done;
        void fileFinished(const FileSummary& s) override { done.push_back(s); }
    } host;
    host.files = {slow, hung};
    ExtractionRun run(*fakes.pool);
    RecordingReporter reporter;
    run.start(host);
    watchdog.join();

    ASSERT_TRUE(hungOpened);
    ASSERT_EQ(host.done.size(), 2u);
    EXPECT_FALSE(host.done[0].failed);
    EXPECT_GE(host.done[0].seconds, 0.9);
    EXPECT_TRUE(host.done[1].failed);
    EXPECT_EQ(reporter.reports.size(), 1u);
    EXPECT_GE(host.done[1].seconds, std::chrono::duration<double>(kHang).count());
}

TEST(PooledRunEnd, LastDocumentIsLeftOpenOnlyWhenTheSuitesEndAfterTheRun) {
    for (const bool suitesEnd : {false, true}) {
        FakeSuite suite;
        QStringList files;
        for (int f = 1; f <= 5; ++f) {
            files << QStringLiteral("/e/%1.ods").arg(f);
            suite.addWorkbook(files.back(),
                              {FakeSheet{{QStringLiteral("x%1@example.com").arg(f)}}});
        }
        ExtractionRun run(suite);
        if (suitesEnd) {
            run.suitesEndAfterRun();
        }
        RecordingHost host;
        host.files = files;
        const RunOutcome got = recordRun(run, host);
        EXPECT_EQ(got.results.size(), 5);
        EXPECT_EQ(suite.closes, suitesEnd ? 4 : 5);
    }
}

TEST(SuiteCheckOfAPool, SuitesThatDoNotAnswerLeaveThePool) {
    FakeSuite good;
    FakeSuite bad;
    bad.connectionDiesAt(1, FakeSuite::DeathPoint::Connect);
    FakeSuite alsoGood;
    SuitePool pool(std::vector<OfficeSuite*>{&good, &bad, &alsoGood});
    EXPECT_TRUE(CheckOfficeSuites(pool));
    ASSERT_EQ(pool.size(), 2);
    EXPECT_EQ(&pool.at(0), &good);
    EXPECT_EQ(&pool.at(1), &alsoGood);
    EXPECT_EQ(bad.shutdowns, 1);
    EXPECT_EQ(good.shutdowns, 0);  // kept running

    FakeSuite none;
    none.connectionDiesAt(1, FakeSuite::DeathPoint::Connect);
    SuitePool nothing(none);
    EXPECT_FALSE(CheckOfficeSuites(nothing));
}

}  // namespace
}  // namespace tsl::test
