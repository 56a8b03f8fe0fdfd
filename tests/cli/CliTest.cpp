#include "cli/CliOptions.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

using tsl::cli::CliOptions;
using tsl::cli::parseArguments;

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Outcome runTool(const QStringList& args, const QByteArray& input) {
    const QString bin = QProcessEnvironment::systemEnvironment().value("TESSALOOM_BIN_DIR");
    EXPECT_FALSE(bin.isEmpty()) << "TESSALOOM_BIN_DIR is not set";
    QProcess p;
    p.start(bin + "/tessaloom-extract", args);
    EXPECT_TRUE(p.waitForStarted(30000));
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TEST(CliStdin, PrintsEachNewAddressOnItsOwnLine) {
    const Outcome r = runTool({"-"},
                              "Ann Smith\nAnn@Example.com, b@example.org;\r\n"
                              "ann@example.com (c@example.net). j\xc3\xb6rg@example.com");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Ann@Example.com\nb@example.org\nc@example.net\n");
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CliStdin, CommaGivesOneLineAndNothingFoundGivesNothing) {
    EXPECT_EQ(runTool({"--comma", "-"}, "a@example.com b@example.com").out,
              "a@example.com,b@example.com\n");
    const Outcome none = runTool({"-"}, "no addresses here @ all.");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
}

TEST(CliStdin, LargeInputIsReadWhole) {
    QByteArray big;
    for (int i = 0; i < 100000; ++i) {
        big += "filler text, more words; ";
    }
    big += "end@example.com";
    const Outcome r = runTool({"-"}, "start@example.com " + big);
    EXPECT_EQ(r.out, "start@example.com\nend@example.com\n");
}

TEST(CliUsage, WrongUsageExitsWithTwo) {
    for (const QStringList& args : {QStringList{}, QStringList{"--bogus", "-"},
                                    QStringList{"-", "file.ods"}, QStringList{"-x"}}) {
        const Outcome r = runTool(args, {});
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage: tessaloom-extract")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(CliOptionsParse, ModesAndPathsInOrder) {
    const CliOptions files = parseArguments({"--comma", "b.ods", "a.ods", "--", "-odd.ods"});
    EXPECT_EQ(files.mode, CliOptions::Mode::Files);
    EXPECT_TRUE(files.comma);
    EXPECT_EQ(files.paths, (QStringList{"b.ods", "a.ods", "-odd.ods"}));

    const CliOptions in = parseArguments({"-"});
    EXPECT_EQ(in.mode, CliOptions::Mode::Stdin);
    EXPECT_FALSE(in.comma);

    EXPECT_EQ(parseArguments({"--help"}).mode, CliOptions::Mode::Help);
    EXPECT_EQ(parseArguments({"--comma"}).mode, CliOptions::Mode::Invalid);
    EXPECT_EQ(parseArguments({"a.ods", "-"}).mode, CliOptions::Mode::Invalid);
    EXPECT_EQ(parseArguments({""}).mode, CliOptions::Mode::Invalid);
    EXPECT_EQ(parseArguments({"--", "-"}).paths, QStringList{"-"});
}

}  // namespace
