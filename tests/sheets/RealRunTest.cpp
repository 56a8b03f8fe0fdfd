// The extraction run end to end over the real suite.
#include "common/ErrorReport.h"
#include "extraction/ExtractEmails.h"
#include "extraction/ExtractionRun.h"
#include "sheets/bridge/SuiteFactory.h"
#ifdef TESSALOOM_HAVE_UNO
#include "sheets/bridge/UnoSuite.h"
#endif
#include "support/FixtureAddresses.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

using tsl::test::RecordingReporter;

class Host final : public tsl::RunHost {
public:
    QStringList files;
    QStringList results;
    QStringList messages;

    int FileCount() override { return static_cast<int>(files.size()); }
    QString FileAt(int i) override { return files.at(i - 1); }
    void clearResults() override { results.clear(); }
    void appendResult(const QString& a) override { results.append(a); }
    void setBusy(bool) override {}
    void showMessage(const QString& text) override { messages.append(text); }
};

// The real suite, with its processes killed once a given file has been loaded: files are read
// ahead of the scanning, so the kill is made where that file is read.
class KillingSuite final : public tsl::OfficeSuite {
public:
    KillingSuite(tsl::OfficeSuite& inner, QString victim) : inner_(inner), victim_(victim) {}
    std::unique_ptr<tsl::ServiceManager> connect() override {
        return std::make_unique<Manager>(*this, inner_.connect());
    }
    void shutdown() override { inner_.shutdown(); }
    void abort() noexcept override { inner_.abort(); }
    std::atomic<bool> killed = false;

private:
    struct Desk final : tsl::Desktop {
        Desk(KillingSuite& s, std::unique_ptr<tsl::Desktop> d) : suite(s), inner(std::move(d)) {}
        std::unique_ptr<tsl::Document> openHidden(const QString& path) override {
            auto document = inner->openHidden(path);
            if (path == suite.victim_ && !suite.killed.exchange(true)) {
                for (pid_t pid : tsl::test::ourSuiteProcesses()) {
                    ::kill(pid, SIGKILL);
                }
            }
            return document;
        }
        KillingSuite& suite;
        std::unique_ptr<tsl::Desktop> inner;
    };
    struct Manager final : tsl::ServiceManager {
        Manager(KillingSuite& s, std::unique_ptr<tsl::ServiceManager> m)
            : suite(s), inner(std::move(m)) {}
        std::unique_ptr<tsl::Desktop> createDesktop() override {
            return std::make_unique<Desk>(suite, inner->createDesktop());
        }
        KillingSuite& suite;
        std::unique_ptr<tsl::ServiceManager> inner;
    };
    tsl::OfficeSuite& inner_;
    QString victim_;
};

#ifdef TESSALOOM_HAVE_UNO
// Read call by call from here, so that the kill falls between two calls for one file (our
// reader inside the suite reads a small file in one call).
TEST(RealRun, SuiteKilledInTheMiddleOfAFileFailsThatFileOnceAndTheNextWorks) {
    tsl::test::TempSettings settings;
    RecordingReporter reporter;
    std::unique_ptr<tsl::OfficeSuite> suite =
        std::make_unique<tsl::uno::UnoSuite>(tsl::uno::Reading::FromHere);
    KillingSuite killing(*suite, fixture("book.ods"));
    Host host;
    host.files = {fixture("small.ods"), fixture("book.ods"), fixture("book.xlsx")};
    tsl::ExtractionRun run(killing);
    run.start(host);
    const bool killed = killing.killed;

    EXPECT_TRUE(killed);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Done.")});
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].location, QStringLiteral("Form1.PushButton2_Click"));
    EXPECT_TRUE(reporter.reports[0].description.contains(fixture("book.ods")));
    EXPECT_EQ(run.failedFiles(), 1);

    // What the broken file gave before the kill stays; the third file gives the rest.
    // The cell texts in reading order, through the scanner: what the run must give.
    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(host.results, expected);

    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

#endif

TEST(RealRun, PasswordProtectedWorkbookFailsOnceAndTheRunGoesOn) {
    tsl::test::TempSettings settings;
    RecordingReporter reporter;
    auto suite = tsl::createOfficeSuite();
    Host host;
    host.files = {fixture("small.ods"), fixture("encrypted.ods"), fixture("book.xlsx")};
    tsl::ExtractionRun run(*suite);
    run.start(host);

    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Done.")});
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].location, QStringLiteral("Form1.PushButton2_Click"));
    EXPECT_TRUE(reporter.reports[0].description.contains(fixture("encrypted.ods")))
        << reporter.reports[0].description.toStdString();
    EXPECT_EQ(run.failedFiles(), 1);

    // Both good files were read; nothing came out of the locked one.
    const QStringList expected = tsl::test::smallThenXlsxAddresses();
    EXPECT_EQ(host.results, expected);

    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

// international.fods: twelve addresses with letters beyond ASCII (one of them twice, in other
// letter case) and one in ASCII, read by the real suite.
TEST(RealRun, InternationalAddressesOnlyWithTheOptionAndCountedWithout) {
    tsl::test::TempSettings settings;
    auto suite = tsl::createOfficeSuite();
    const QStringList twelve{
        QString::fromUtf8("j\u00f8rgen@nielsen.dk"),
        QString::fromUtf8("henrikh\u00f8j@msn.com"),
        QString::fromUtf8("str\u00f8mkilden@energi.dk"),
        QString::fromUtf8("salg@str\u00f8mkilden.dk"),
        QString::fromUtf8("S\u00f8ren.\u00c6bel\u00f8@Firma.dk"),
        QString::fromUtf8("\u00e5se@bl\u00e5b\u00e6r.dk"),
        QString::fromUtf8("info@m\u00fcller.de"),
        QString::fromUtf8("j\u00fcrgen.gro\u00df@stra\u00dfe.de"),
        QString::fromUtf8("\u00c6R\u00d8@\u00c6R\u00d8.DK"),
        QString::fromUtf8("fran\u00e7ois@caf\u00e9.fr"),
        QString::fromUtf8("jos\u00e9@espa\u00f1a.es"),
        QString::fromUtf8("\u03b4\u03bf\u03ba\u03b9\u03bc\u03ae@"
                          "\u03c0\u03b1\u03c1\u03ac\u03b4\u03b5\u03b9\u03b3\u03bc\u03b1."
                          "\u03b5\u03bb"),
    };
    for (const char* file : {"international.ods", "international.xlsx"}) {
        for (const bool international : {false, true}) {
            Host host;
            host.files = {fixture(file)};
            tsl::ExtractionRun run(*suite);
            run.setInternational(international);
            run.start(host);
            if (international) {
                EXPECT_EQ(host.results, twelve + QStringList{QStringLiteral("ann@example.com")})
                    << file;
                EXPECT_EQ(run.internationalSkipped(), 0) << file;
            } else {
                EXPECT_EQ(host.results, QStringList{QStringLiteral("ann@example.com")}) << file;
                EXPECT_EQ(run.internationalSkipped(), 12) << file;
            }
        }
    }
    suite.reset();
    EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
}

}  // namespace
