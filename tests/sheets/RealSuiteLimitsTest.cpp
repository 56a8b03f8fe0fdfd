// The real suite within its bounds: a fresh one between files once the last holds too much
// memory, "no limit" timeouts that still read, and paths that are no workbook refused before
// the suite sees them.
#include "SheetReading.h"
#include "common/Settings.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuiteMemory.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>

namespace {

using tsl::test::ourSuiteProcesses;

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// Each test gets its own temporary settings and its own suite. `settings_` is declared before
// `suite_`, so the suite is created only once the temporary settings are in place. `TearDown`
// destroys the suite and then expects no suite process to be left.
class RealSuiteLimits : public ::testing::Test {
protected:
    void TearDown() override {
        suite_.reset();
        EXPECT_TRUE(ourSuiteProcesses().empty());
    }
    // Reads small.ods and expects one sheet and exactly one suite process. It returns that
    // process's pid, or 0 if there is none, so tests can compare pids to tell a reused suite from
    // a fresh one.
    pid_t readSmall() {
        const auto sheets = tsl::test::readWorkbook(*suite_, fixture("small.ods"));
        EXPECT_EQ(sheets.size(), 1u);
        const auto pids = ourSuiteProcesses();
        EXPECT_EQ(pids.size(), 1u);
        return pids.empty() ? 0 : pids.front();
    }
    tsl::test::TempSettings settings_;
    std::unique_ptr<tsl::OfficeSuite> suite_ = tsl::createOfficeSuite();
};

TEST_F(RealSuiteLimits, FreshSuiteBetweenFilesWhenTheLastHoldsMoreThanHalfItsBound) {
    const pid_t first = readSmall();
    // `residentBytes` is in bytes, and `2 * holds >> 20` parses as `(2 * holds) >> 20`. For
    // example, holds = 100 MiB gives 200, so the bound is 199 MB. Half of that is 99.5 MB, which
    // is below the 100 MiB held.
    const int64_t holds = tsl::residentBytes(first);
    ASSERT_GT(holds, 0);
    // A bound whose half is below what it holds now: the next file gets a fresh suite.
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"),
                         QString::number((2 * holds >> 20) - 1));
    // The first process held more than half the new bound, so this read must run on another pid.
    const pid_t second = readSmall();
    EXPECT_NE(second, first);
    // With room to spare, the same suite goes on.
    const int64_t most = std::max(holds, tsl::residentBytes(second));
    // Here the bound is eight times the larger of the two resident sizes, in MB, so half of it is
    // about four times what either held. For example, most = 100 MiB gives 800 MB. Both following
    // reads must keep the second pid.
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QString::number(8 * most >> 20));
    EXPECT_EQ(readSmall(), second);
    EXPECT_EQ(readSmall(), second);
}

// Parameterised by the raw text that is written into both timeout settings.
class NoLimitTimeout : public RealSuiteLimits, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoLimitTimeout, StillReadsTheFile) {
    // Load and start timeouts get the same value. With each of the three values the read must
    // still succeed and give small.ods's single cell.
    tsl::settings::write(QStringLiteral("LoadTimeoutSeconds"), QString::fromLatin1(GetParam()));
    tsl::settings::write(QStringLiteral("StartTimeoutSeconds"), QString::fromLatin1(GetParam()));
    tsl::test::ReadRecord record;
    suite_->readFile(fixture("small.ods"), record);
    ASSERT_EQ(record.cells.size(), 1u);
    EXPECT_EQ(record.cells[0].text, QStringLiteral("Ann@Example.com"));
}

// Names the instances by the first character of the parameter: 'i' gives Infinite, '0' gives Zero,
// and anything else gives Huge.
INSTANTIATE_TEST_SUITE_P(Values, NoLimitTimeout, ::testing::Values("1e10", "inf", "0"),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param[0] == 'i'   ? "Infinite"
                                                : testInfo.param[0] == '0' ? "Zero"
                                                                           : "Huge");
                         });

// The folder and the pipe carry workbook extensions, so only the kind of path can be what refuses
// them. Each must fail both through `readFile` and through a direct `openHidden`.
TEST_F(RealSuiteLimits, FolderAndNamedPipeFailAtTheLoadStepAndTheSuiteGoesOn) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("book.ods"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString pipe = dir.filePath(QStringLiteral("pipe.xlsx"));
    // Opening a FIFO for reading blocks until a writer appears, so a read that reached this pipe
    // could wait with no end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const pid_t before = readSmall();
    for (const auto& [path, problem] :
         {std::pair{folder, QStringLiteral("The path is a folder, not a file.")},
          std::pair{pipe, QStringLiteral("The path is not a regular file (a named pipe).")}}) {
        tsl::test::ReadRecord record;
        try {
            suite_->readFile(path, record);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const tsl::ReadFailure& failure) {
            EXPECT_EQ(failure.line(), 122);
            EXPECT_EQ(QString::fromUtf8(failure.what()), problem);
        }
        // Opened directly the same way.
        EXPECT_THROW(suite_->connect()->createDesktop()->openHidden(path), tsl::SuiteError);
    }
    // The refusals must not have cost the suite its process: the pid is the same as before the
    // loop.
    EXPECT_EQ(readSmall(), before);
}

}  // namespace
