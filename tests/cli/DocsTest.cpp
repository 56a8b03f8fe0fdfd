// The manual pages, made at build time from the programs' own tables, say what the programs
// do: every option, exit status, spreadsheet kind and setting with its default.
#include "cli/options/CliOptions.h"
#include "common/SettingsTable.h"
#include "docgen/ManPages.h"
#include "filelist/SpreadsheetKinds.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using tsl::docgen::roff;

// Reads a page from the folder the build writes the pages to. A failed open is recorded as a
// failure naming the page but does not stop the caller, which then checks an empty text and fails
// there too.
QString page(const char* name) {
    QFile f(QStringLiteral(TESSALOOM_DOCS_DIR "/man/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

class ManPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManPage, HasTheUsualSectionsInOrderAndRendersWithoutWarnings) {
    const QString text = page(GetParam());
    // at is the offset of the last heading found, and each next heading must lie beyond it, so the
    // nine must come in the order listed. A missing heading gives -1 and fails; std::max then
    // leaves at unchanged, so the headings after it are still checked against the earlier ones.
    qsizetype at = 0;
    for (const char* s : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                          "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"}) {
        const qsizetype found = text.indexOf(QStringLiteral("\n.SH %1\n").arg(QLatin1String(s)));
        EXPECT_GT(found, at) << GetParam() << ": " << s;
        at = std::max(at, found);
    }
    // The order check above still counts where man is absent; only the rendering below is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty()) {
        GTEST_SKIP() << "man is not installed";
    }
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale and line width make the rendering the same whatever the caller's environment
    // is.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    man.setProcessEnvironment(env);
    // --warnings has roff problems reported on standard error, which must stay empty; -l renders
    // this file itself rather than a page looked up by name.
    man.start(QStringLiteral("man"),
              {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
               QStringLiteral("-l"),
               QStringLiteral(TESSALOOM_DOCS_DIR "/man/") + QString::fromLatin1(GetParam())});
    // Up to 60 seconds: a man that never finishes ends the test here instead of leaving it to read
    // partial output.
    ASSERT_TRUE(man.waitForFinished(60000));
    EXPECT_EQ(man.exitCode(), 0);
    EXPECT_TRUE(man.readAllStandardError().isEmpty());
    EXPECT_TRUE(man.readAllStandardOutput().contains("EXIT STATUS"));
}

INSTANTIATE_TEST_SUITE_P(Both, ManPage, ::testing::Values("tessaloom.1", "tessaloom-extract.1"),
                         [](const auto& param) {
                             return std::string(param.index == 0 ? "Window" : "Extract");
                         });

TEST(ExtractManPage, NamesEveryOptionExitStatusAndSpreadsheetKind) {
    const QString text = page("tessaloom-extract.1");
    for (const QCommandLineOption& o : tsl::cli::optionList()) {
        for (const QString& n : o.names()) {
            // One-letter names take one dash and longer ones two, so "o" gives -o and "format"
            // gives --format. roff() escapes the dashes the way the page writes them, and
            // \fB...\fR is the bold the page sets option names in.
            const QString shown = (n.size() == 1 ? "-" : "--") + n;
            EXPECT_TRUE(text.contains("\\fB" + roff(shown) + "\\fR")) << shown.toStdString();
        }
    }
    // Each status must be a tagged-paragraph entry placed after the EXIT STATUS heading, so a
    // status that only turns up in an option's text does not count.
    for (const tsl::cli::ExitStatusInfo& e : tsl::cli::exitStatusTable()) {
        // Under EXIT STATUS, not among the options.
        const qsizetype at =
            text.indexOf(".TP\n\\fB" + roff(QString::fromLatin1(e.status)) + "\\fR\n");
        EXPECT_GT(at, text.indexOf("\n.SH EXIT STATUS\n")) << e.status;
    }
    // simplified() joins the lines and spaces the page may wrap the list of extensions over.
    EXPECT_TRUE(text.simplified().contains(roff(tsl::spreadsheetExtensions().join(", "))));
    EXPECT_TRUE(text.contains("byte by byte"));
    // The lone "-" among the options, as --help explains it.
    const qsizetype path = text.indexOf(".TP\n\\fIPATH\\fR\n");
    EXPECT_GT(path, text.indexOf("\n.SH OPTIONS\n"));
    EXPECT_LT(path, text.indexOf("\n.SH EXIT STATUS\n"));
    EXPECT_TRUE(text.simplified().contains("A lone \\- scans standard input"));
}

// Both pages list the settings with the defaults the programs use (RestartAfterFiles 1000,
// Suites, SuiteMemoryLimitMB); the command-line page only those a user sets.
TEST(ManPages, ListEverySettingWithItsDefault) {
    const QString window = page("tessaloom.1");
    const QString extract = page("tessaloom-extract.1");
    const auto settings = tsl::settings::settingsTable();
    for (const tsl::settings::SettingInfo& s : settings) {
        // An entry is the key in bold after .TP. An empty default text gives an empty withDefault,
        // which every paragraph contains, so such a setting need only have its entry.
        const QString entry = ".TP\n\\fB" + roff(s.key) + "\\fR\n";
        const QString withDefault =
            s.defaultText.isEmpty() ? QString() : roff("Default: " + s.defaultText + ".");
        for (const QString* text : {&window, &extract}) {
            // Settings that the program writes itself must not appear on the command-line page at
            // all.
            if (text == &extract && s.writtenByProgram) {
                EXPECT_FALSE(text->contains(entry)) << s.key.toStdString();
                continue;
            }
            const qsizetype at = text->indexOf(entry);
            ASSERT_GE(at, 0) << s.key.toStdString();
            // The paragraph runs from the entry up to the next .TP, so the default must be stated
            // inside that setting's own entry, not anywhere else on the page.
            const QString paragraph = text->mid(at, text->indexOf("\n.TP", at + 1) - at);
            EXPECT_TRUE(paragraph.contains(withDefault)) << paragraph.toStdString();
        }
    }
    EXPECT_TRUE(window.contains(roff("Default: 1000.")));
    for (const char* key : {"Suites", "SuiteMemoryLimitMB", "RestartAfterFiles",
                            "LoadTimeoutSeconds", "OfficePath"}) {
        EXPECT_TRUE(extract.contains(QLatin1String(key))) << key;
    }
}

// Hyphens become \-, backslashes become \e, and a line that starts with . or ' gets \& in front so
// that roff does not read it as a request.
TEST(Roff, EscapesBackslashesHyphensAndLeadingDots) {
    EXPECT_EQ(roff("a-b\\c"), "a\\-b\\ec");
    EXPECT_EQ(roff(".hidden\n'quote"), "\\&.hidden\n\\&'quote");
}

}  // namespace
