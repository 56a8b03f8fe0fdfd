// --deep: addresses in links, notes, shapes, headers and footers, with where each was found.
#include "support/QtPrinters.h"

#include "ToolProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using tsl::test::fixture;
using tsl::test::Outcome;
using tsl::test::runTool;

// "address where cell" per record, in output order.
QStringList places(const QByteArray& jsonl) {
    QStringList out;
    for (const QByteArray& line : jsonl.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QString row = o.value("address").toString() + ' ' + o.value("where").toString() + ' ' +
                      o.value("sheet_name").toString() + '!' + o.value("cell").toString();
        if (o.value("cell").toString().isEmpty()) {
            // In no cell: no row or column either.
            EXPECT_TRUE(o.value("row").isNull()) << line.toStdString();
            EXPECT_TRUE(o.value("column").isNull()) << line.toStdString();
        }
        out << row;
    }
    return out;
}

// deep.fods: per cell its text, its links, its note; then the sheet's shapes, header, footer.
const QStringList kDeepPlaces{
    "ann@example.com cell Contacts!A1",
    "dev@example.org link Contacts!B1",  // mailto:d%65v@...?subject=...: decoded, query gone
    "jane@example.net note Contacts!C1",
    "web@example.com link Contacts!A2",  // another URL, scanned as text
    "cell.two@example.com cell Contacts!B2",  "link.two@example.com link Contacts!B2",
    "note.two@example.com note Contacts!B2",
    "formula@example.com link Contacts!A3",  // =HYPERLINK(...)
    "page.box@example.com shape Contacts!",  // anchored to the page
    "box@example.com shape Contacts!D4",     // anchored to its cell
    "head@example.com header Contacts!",      "right.head@example.com header Contacts!",
    "left.head@example.com header Contacts!",  // left pages differ
    "foot@example.com footer Contacts!",
    "second@example.com cell Second!A1",  // its note repeats ann@: not again
};

class CliDeep : public ::testing::TestWithParam<const char*> {};

TEST_P(CliDeep, EveryPlaceInReadingOrderWithWhereItWasFound) {
    const Outcome r = runTool({"--deep", "--format", "jsonl", fixture(GetParam())});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(places(r.out), kDeepPlaces);
}

TEST_P(CliDeep, WithoutItOnlyTheCellTexts) {
    const Outcome r = runTool({"--format", "jsonl", fixture(GetParam())});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(places(r.out), (QStringList{"ann@example.com cell Contacts!A1",
                                          "cell.two@example.com cell Contacts!B2",
                                          "second@example.com cell Second!A1"}));
}

INSTANTIATE_TEST_SUITE_P(Workbooks, CliDeep, ::testing::Values("deep.ods", "deep.xlsx"));

// mailto.fods: every recipient of a link (path, to, cc, bcc), percent-decoded, each once;
// never its subject or body. A4's link is a HYPERLINK formula.
class CliMailto : public ::testing::TestWithParam<const char*> {};

TEST_P(CliMailto, EveryRecipientOfALinkAndNothingElseOfIt) {
    const Outcome r = runTool({"--deep", "--format", "jsonl", fixture(GetParam())});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(places(r.out), (QStringList{
                                 "to.one@example.org link Links!A1",
                                 "to.two@example.org link Links!A1",
                                 "cc.one@example.org link Links!A1",
                                 "bcc@example.org link Links!A1",  // b%63c
                                 "only.to@example.net link Links!A2",
                                 "Upper.Cc@example.net link Links!A2",
                                 "plus.cc@example.net link Links!A2",
                                 "new.cell@example.com cell Links!A3",  // its link: nothing new
                                 "formula@example.com link Links!A4",
                                 "formula.cc@example.com link Links!A4",
                             }));
    const Outcome shallow = runTool({"--format", "jsonl", fixture(GetParam())});
    EXPECT_EQ(places(shallow.out), QStringList{"new.cell@example.com cell Links!A3"});
}

INSTANTIATE_TEST_SUITE_P(Workbooks, CliMailto, ::testing::Values("mailto.ods", "mailto.xlsx"));

TEST(CliDeepCsv, WhereIsTheLastFieldAndMergeCarriesIt) {
    QTemporaryDir dir;
    const Outcome shard =
        runTool({"--deep", "--shard", "1/1", "--format", "jsonl", fixture("deep.ods")});
    ASSERT_EQ(shard.exitCode, 0) << shard.err.toStdString();
    const QString shardFile = dir.filePath("shard.jsonl");
    {
        QFile out(shardFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(shard.out);
    }
    const Outcome direct = runTool({"--deep", "--format", "csv", fixture("deep.ods")});
    const Outcome merged = runTool({"--merge", "--format", "csv", shardFile});
    EXPECT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    EXPECT_EQ(merged.out, direct.out);
    const QList<QByteArray> lines = direct.out.split('\n');
    ASSERT_GT(lines.size(), 12);
    EXPECT_EQ(lines[0], "address,file,path,sheet,sheet_name,cell,row,column,where\r");
    const QByteArray path = fixture("deep.ods").toUtf8();
    EXPECT_EQ(lines[2], "dev@example.org,1," + path + ",1,Contacts,B1,1,2,link\r");
    EXPECT_EQ(lines[9], "page.box@example.com,1," + path + ",1,Contacts,,,,shape\r");
    EXPECT_EQ(lines[11], "head@example.com,1," + path + ",1,Contacts,,,,header\r");
}

}  // namespace
