#include "cli/CliOptions.h"
#include "cli/FileRun.h"
#include "common/ErrorReport.h"
#include "support/FakeSuite.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using tsl::test::FakeSheet;

std::string readBack(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        s.append(buf, n);
    }
    return s;
}

using Collect = tsl::test::RecordingReporter;

class FileRunTest : public ::testing::Test {
protected:
    FileRunTest() {
        suite.addWorkbook("/d/a.ods", {FakeSheet{{"Ann@Example.com", "b@example.org"}}});
        suite.addWorkbook("/d/b.ods", {FakeSheet{{"ann@example.com c@example.net"}}});
        suite.addUnloadable("/d/bad.ods");
    }
    int run(const QStringList& args) {
        return tsl::cli::runFiles(tsl::cli::parseArguments(args), suite, out, progress);
    }
    tsl::test::FakeSuite suite;
    Collect reporter;
    std::FILE* out = std::tmpfile();
    std::FILE* progress = std::tmpfile();
    ~FileRunTest() override {
        std::fclose(out);
        std::fclose(progress);
    }
};

TEST_F(FileRunTest, PrintsAddressesOfAllFilesInOrderOncePerLine) {
    EXPECT_EQ(run({"/d/a.ods", "/d/b.ods"}), tsl::cli::kOk);
    EXPECT_EQ(readBack(out), "Ann@Example.com\nb@example.org\nc@example.net\n");
    EXPECT_EQ(readBack(progress), "file 1 of 2: /d/a.ods\nfile 2 of 2: /d/b.ods\n");
    EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(FileRunTest, CommaLineAndFailingFileGivesStatusOne) {
    EXPECT_EQ(run({"--comma", "/d/a.ods", "/d/bad.ods", "/d/b.ods"}), tsl::cli::kSomeFileFailed);
    EXPECT_EQ(readBack(out), "Ann@Example.com,b@example.org,c@example.net\n");
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_TRUE(reporter.reports[0].description.startsWith("/d/bad.ods: "));
}

TEST_F(FileRunTest, StopFlagEndsTheRunWithoutOutputOfLaterFiles) {
    std::atomic<bool> stop{false};
    suite.onOpen([&](const QString& path) {
        if (path == "/d/b.ods") {
            stop = true;
        }
    });
    tsl::cli::runFiles(tsl::cli::parseArguments({"/d/a.ods", "/d/b.ods"}), suite, out, nullptr,
                       &stop);
    // The flag is set while the second file is read, which may be before or while the first
    // is scanned: what is printed is a beginning of the first file's addresses, never more.
    const std::string printed = readBack(out);
    EXPECT_TRUE(std::string("Ann@Example.com\nb@example.org\n").starts_with(printed)) << printed;
    EXPECT_EQ(suite.openDocuments, 0);
}

}  // namespace
