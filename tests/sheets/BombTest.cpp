// Kilobyte workbooks that unpack into huge ones: each either fails alone with one clear
// report once the suite goes past its memory bound, or is read to the end; either way the
// next file is read.
#include "common/ErrorReport.h"
#include "common/Settings.h"
#include "extraction/ExtractionRun.h"
#include "sheets/bridge/SuiteFactory.h"
#include "support/RecordingReporter.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

QString data(const char* relative) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QLatin1Char('/') +
           QString::fromLatin1(relative);
}

class ListHost final : public tsl::RunHost {
public:
    explicit ListHost(QStringList files) : files_(std::move(files)) {}
    int FileCount() override { return static_cast<int>(files_.size()); }
    QString FileAt(int i) override { return files_.at(i - 1); }
    void clearResults() override { results.clear(); }
    void appendResult(const QString& a) override { results.append(a); }
    void setBusy(bool) override {}
    void showMessage(const QString& text) override { messages.append(text); }

    QStringList results;
    QStringList messages;

private:
    QStringList files_;
};

struct BombCase {
    const char* name;
    const char* file;
    bool outgrowsTheSuite;  // fails on memory; otherwise read to the end
    QStringList expected;   // then small.ods
};

class Bombs : public ::testing::TestWithParam<BombCase> {};

TEST_P(Bombs, FailAloneOrAreReadAndTheNextFileIsRead) {
    tsl::test::TempSettings settings;
    // Low enough to be reached soon, well above what a suite needs for an ordinary file.
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QStringLiteral("400"));
    tsl::test::RecordingReporter reporter;
    auto suite = tsl::createOfficeSuite();
    ListHost host({data(GetParam().file), data("sheets/small.ods")});
    tsl::ExtractionRun run(*suite);
    run.start(host);

    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(host.results, GetParam().expected);
    if (GetParam().outgrowsTheSuite) {
        ASSERT_EQ(reporter.reports.size(), 1u);
        const QString& description = reporter.reports[0].description;
        EXPECT_TRUE(description.startsWith(data(GetParam().file) + QStringLiteral(": ")));
        EXPECT_TRUE(description.contains(QStringLiteral("needs more memory than allowed")))
            << description.toStdString();
        EXPECT_EQ(reporter.reports[0].line, 122);
    } else {
        EXPECT_TRUE(reporter.reports.empty()) << reporter.reports[0].description.toStdString();
    }
    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, Bombs,
    ::testing::Values(BombCase{"RepeatedRows", "hostile/rows-bomb.ods", true, {"Ann@Example.com"}},
                      BombCase{"LongTextOverManyRows",
                               "hostile/long-text-bomb.ods",
                               false,
                               {"long@bomb.example", "Ann@Example.com"}},
                      BombCase{"SharedLongText",
                               "hostile/shared-text-bomb.xlsx",
                               false,
                               {"shared@bomb.example", "Ann@Example.com"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
