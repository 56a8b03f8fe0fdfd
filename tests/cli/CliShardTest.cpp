// Shards of one list, run apart and merged, print what one run over the whole list prints.
#include "support/FlatSheet.h"
#include "support/QtPrinters.h"

#include "ToolProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using tsl::test::fixture;
using tsl::test::Outcome;
using tsl::test::runTool;

void writeFlatSheet(const QString& path, const QString& cellText) {
    tsl::test::writeFlatSheet(
        path, QStringLiteral("Late"),
        "<table:table-row>" + tsl::test::flatCell(cellText) + "</table:table-row>\n");
}

QSet<int> positionsIn(const QByteArray& jsonl) {
    QSet<int> positions;
    for (const QByteArray& line : jsonl.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains("address")) {
            positions << o.value("file").toInt();
        }
    }
    return positions;
}

TEST(CliShards, ThreeShardsMergedGiveWhatOneRunGivesInEveryFormat) {
    QTemporaryDir dir;
    const QString late = dir.filePath("late.fods");
    writeFlatSheet(late, "MIA@EXAMPLE.NET zed@example.com");
    const QString again = dir.filePath(QStringLiteral("places again, Ærø.ods"));
    ASSERT_TRUE(QFile::copy(fixture("places.ods"), again));
    // Shard 1 of 3 reads 1, 4, 7; shard 2 reads 2, 5, 8; shard 3 reads 3, 6.
    // Ann@Example.com (1) comes again as ann@ in shard 2 (2, 5); book's addresses (2) again in
    // shard 1 (4); places' (3) again in shard 1 (7); Mia@Example.net (3) again in upper case in
    // shard 2 (8). File 6 names nothing.
    const QStringList files{fixture("small.ods"),
                            fixture("book.ods"),
                            fixture("places.ods"),
                            fixture("book.xlsx"),
                            fixture("small.xlsx"),
                            dir.filePath("gone.ods"),
                            again,
                            late};
    const QString list = dir.filePath("list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((files.join('\n') + '\n').toUtf8());
    }

    // The shards run side by side, as on three machines.
    std::vector<std::unique_ptr<QProcess>> shards;
    for (int k = 1; k <= 3; ++k) {
        auto p = std::make_unique<QProcess>();
        p->setStandardOutputFile(dir.filePath(QStringLiteral("shard-%1.jsonl").arg(k)));
        p->start(tsl::test::toolPath(), {"--format", "jsonl", "--shard",
                                         QStringLiteral("%1/3").arg(k), "--files-from", list});
        shards.push_back(std::move(p));
    }
    QStringList shardFiles;
    for (int k = 1; k <= 3; ++k) {
        QProcess& p = *shards[static_cast<size_t>(k - 1)];
        ASSERT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitCode(), k == 3 ? 1 : 0) << p.readAllStandardError().toStdString();
        shardFiles << dir.filePath(QStringLiteral("shard-%1.jsonl").arg(k));
    }
    QByteArray shardOutput[3];
    for (int k = 0; k < 3; ++k) {
        QFile f(shardFiles[k]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        shardOutput[k] = f.readAll();
    }
    // Each shard tells positions in the whole list, and the later shards' repeats are there
    // for the merge to drop.
    EXPECT_EQ(positionsIn(shardOutput[0]), (QSet<int>{1, 4, 7}));
    EXPECT_EQ(positionsIn(shardOutput[1]), (QSet<int>{2, 8}));
    EXPECT_EQ(positionsIn(shardOutput[2]), (QSet<int>{3}));
    EXPECT_TRUE(shardOutput[1].contains("\"MIA@EXAMPLE.NET\""));
    // Each starts naming itself and its list, and ends saying it read all its files; the
    // third one's failed file is named with the run's own report.
    for (int k = 0; k < 3; ++k) {
        const QList<QByteArray> lines = shardOutput[k].trimmed().split('\n');
        const QJsonObject first = QJsonDocument::fromJson(lines.front()).object();
        const QJsonObject last = QJsonDocument::fromJson(lines.back()).object();
        EXPECT_EQ(first.value("shard").toString(), QStringLiteral("%1/3").arg(k + 1));
        EXPECT_EQ(first.value("files").toInt(), 8);
        EXPECT_TRUE(first.value("list").toString().startsWith("sha256:"));
        EXPECT_EQ(last.value("shard").toString(), QStringLiteral("%1/3").arg(k + 1));
        EXPECT_TRUE(last.value("complete").toBool());
        EXPECT_EQ(last.value("files_read").toInt(), k == 2 ? 2 : 3);
        EXPECT_EQ(last.value("files_failed").toInt(), k == 2 ? 1 : 0);
        EXPECT_EQ(last.value("addresses").toInt(), lines.size() - 2);
    }
    EXPECT_TRUE(shardOutput[2].contains("\"failed\":[{\"file\":6,"));

    for (const char* format : {"jsonl", "csv", "lines", "comma"}) {
        SCOPED_TRACE(format);
        const Outcome whole = runTool({"--format", format, "--files-from", list});
        EXPECT_EQ(whole.exitCode, 1) << whole.err.toStdString();
        ASSERT_FALSE(whole.out.isEmpty());
        // The shards' files given in another order, and one through standard input.
        const Outcome merged = runTool(
            {"--merge", "--format", format, shardFiles[2], "-", shardFiles[0]}, shardOutput[1]);
        // The file that failed is reported as the run reports it, with its exit status.
        EXPECT_EQ(merged.exitCode, whole.exitCode) << merged.err.toStdString();
        EXPECT_EQ(merged.err, whole.err);
        EXPECT_TRUE(merged.err.contains("gone.ods"));
        EXPECT_EQ(merged.out, whole.out);
        if (QByteArray(format) == "lines") {
            EXPECT_TRUE(whole.out.startsWith("Ann@Example.com\n"));
            EXPECT_TRUE(whole.out.contains("\nMia@Example.net\n"));
            EXPECT_TRUE(whole.out.endsWith("\nzed@example.com\n"));
        }
    }
}

// --international changes what is found and how addresses are compared: a shard names it,
// --stats counts what a run without it passed over, and shards made with and without it are
// never merged.
TEST(CliShards, InternationalIsNamedCountedAndNeverMixed) {
    QTemporaryDir dir;
    const QString list = dir.filePath("list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((fixture("international.ods") + '\n' + fixture("places.ods") + '\n').toUtf8());
    }
    const QStringList shard1{"--stats", "--format",     "jsonl", "--shard",
                             "1/2",     "--files-from", list};
    const Outcome with = runTool(QStringList{"--international"} + shard1);
    const Outcome without = runTool(shard1);
    const Outcome second =
        runTool({"--international", "--format", "jsonl", "--shard", "2/2", "--files-from", list});
    for (const Outcome* o : {&with, &without, &second}) {
        ASSERT_EQ(o->exitCode, 0) << o->err.toStdString();
    }
    const QString skipped =
        QStringLiteral("12 international addresses skipped; --international reads them\n");
    // Twelve international addresses and one in ASCII, or that one alone and the count.
    EXPECT_EQ(with.out.count("\"address\""), 13);
    EXPECT_TRUE(with.out.contains("\"address\":\"j\xc3\xb8rgen@nielsen.dk\""));
    EXPECT_FALSE(with.err.contains("skipped"));
    EXPECT_EQ(without.out.count("\"address\""), 1);
    EXPECT_EQ(QString::fromUtf8(without.err).count(skipped), 1) << without.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(without.err).endsWith(skipped));
    EXPECT_TRUE(with.out.startsWith("{\"deep\":false,\"files\":2,\"international\":true,"));
    EXPECT_TRUE(without.out.startsWith("{\"deep\":false,\"files\":2,\"international\":false,"));

    const QString withFile = dir.filePath("with.jsonl");
    const QString withoutFile = dir.filePath("without.jsonl");
    const QString secondFile = dir.filePath("second.jsonl");
    for (const auto& [path, o] : {std::pair{withFile, &with}, std::pair{withoutFile, &without},
                                  std::pair{secondFile, &second}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(o->out);
    }
    const Outcome whole = runTool({"--international", "--files-from", list});
    const Outcome merged = runTool({"--merge", secondFile, withFile});
    EXPECT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_GT(whole.out.count('\n'), 13);  // places.ods adds its own

    const Outcome mixed = runTool({"--merge", withoutFile, secondFile});
    EXPECT_EQ(mixed.exitCode, 5);
    EXPECT_TRUE(mixed.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(mixed.err),
              QStringLiteral("tessaloom-extract: shard 2/2 in %1 was made with --international, "
                             "shard 1/2 in %2 without --international (shards made differently "
                             "are never merged)\n"
                             "tessaloom-extract: shards to run again: 2\n")
                  .arg(secondFile, withoutFile));
}

}  // namespace
