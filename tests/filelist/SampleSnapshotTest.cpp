/*
 * Checks the snapshot that records the sample files. EncodeSnapshot turns text into its UTF-8
 * bytes and adds to each byte the next character of a repeating key, giving one character from 1
 * to 255 per byte; DecodeSnapshot undoes this. RecordSampleFiles lists one sample folder, joins
 * the paths with '|', encodes them with SnapshotKey and stores them under the setting "Snapshot".
 * RecordedSampleFiles reads them back, and SampleFilesToAdd filters the recorded paths against
 * those already listed.
 */
#include "common/ErrorReport.h"
#include "common/Settings.h"
#include "filelist/SampleSnapshot.h"
#include "support/TempSettings.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using tsl::test::TempSettings;
using tsl::test::TempTree;

QSet<QString> asSet(const QStringList& l) {
    return QSet<QString>(l.cbegin(), l.cend());
}

TEST(SnapshotCipher, KnownValues) {
    // 'a' (97) + 'm' (109) = 206.
    EXPECT_EQ(tsl::EncodeSnapshot("a", "marigold"), QString(QChar(206)));
    // "é" is C3 A9: 195 + 109 = 304 wraps to 49; 169 + 97 = 266 wraps to 11.
    EXPECT_EQ(tsl::EncodeSnapshot("é", "marigold"), QString(QChar(49)) + QChar(11));
    // The wrap takes off 255, not 256, so every sum from 2 to 510 lands in 1..255 and never on 0.
    EXPECT_EQ(tsl::DecodeSnapshot(QString(QChar(49)) + QChar(11), "marigold"), "é");
    // The key repeats after its eighth character: the ninth byte uses 'm' again.
    const QString nine = tsl::EncodeSnapshot("aaaaaaaaa", "marigold");
    EXPECT_EQ(nine[8], nine[0]);
    // The second byte meets 'a' from the key instead of 'm', so it differs from the first.
    EXPECT_NE(nine[1], nine[0]);
    // Empty text encodes to empty text.
    EXPECT_EQ(tsl::EncodeSnapshot("", "marigold"), "");
}

TEST(SnapshotCipher, RoundTripKeepsEveryByteValue) {
    QString all;
    // Every code point from 1 up to 0x7FF covers one- and two-byte UTF-8; the path text below adds
    // three- and four-byte characters.
    for (char16_t c = 1; c < 0x800; ++c) {
        all.append(QChar(c));
    }
    all += QString::fromUtf8("/opt/Tëst 样本/Samples/😀.ods|/srv/x");
    for (const QString& key : {QString("marigold"), QString("ÿ"), QString("k")}) {
        const QString enc = tsl::EncodeSnapshot(all, key);
        // There is one output character per UTF-8 byte, each in 1..255, whatever the key.
        EXPECT_EQ(enc.size(), all.toUtf8().size());
        for (const QChar c : enc) {
            ASSERT_GE(c.unicode(), 1);
            ASSERT_LE(c.unicode(), 255);
        }
        EXPECT_EQ(tsl::DecodeSnapshot(enc, key), all);
    }
}

TEST(SnapshotCipher, PlainAsciiKeepsItsLengthAndHasNoLimit) {
    const QString longText = QString("/home/user/Samples/book.ods|").repeated(2000);
    // The text is longer than 32767 characters, to show that no such cap applies.
    ASSERT_GT(longText.size(), 32767);
    const QString enc = tsl::EncodeSnapshot(longText, "marigold");
    EXPECT_EQ(enc.size(), longText.size());
    EXPECT_EQ(tsl::DecodeSnapshot(enc, "marigold"), longText);
}

TEST(SnapshotCipher, RejectsWhatItCannotCarry) {
    // A NUL character is refused. Decoding refuses 0 and anything above 255, values an encoding
    // never produces.
    EXPECT_THROW(tsl::EncodeSnapshot(QString(QChar(0)), "marigold"), tsl::Error);
    EXPECT_THROW(tsl::DecodeSnapshot(QString(QChar(0x100)), "marigold"), tsl::Error);
    EXPECT_THROW(tsl::DecodeSnapshot(QString(QChar(0)), "marigold"), tsl::Error);
}

TEST(SnapshotCipher, YieldsBeforeEachByte) {
    int n = 0;
    tsl::EncodeSnapshot("ab样", "marigold", [&] { ++n; });
    // There is one call per UTF-8 byte: 1 + 1 + 3 for the CJK character.
    EXPECT_EQ(n, 5);
    n = 0;
    tsl::DecodeSnapshot(tsl::EncodeSnapshot("abc", "marigold"), "marigold", [&] { ++n; });
    EXPECT_EQ(n, 3);
}

TEST(SnapshotKey, DefaultsToTheBuiltInKeyAndFollowsTheSetting) {
    TempSettings store;
    EXPECT_EQ(tsl::SnapshotKey(), "marigold");
    // An empty setting falls back to the built-in key as well.
    tsl::settings::write("SnapshotKey", "");
    EXPECT_EQ(tsl::SnapshotKey(), "marigold");
    tsl::settings::write("SnapshotKey", "tulip");
    EXPECT_EQ(tsl::SnapshotKey(), "tulip");
}

TEST(RecordSampleFiles, StoresEveryFileOfTheFolderAndSurvivesTheStore) {
    TempSettings store;
    TempTree program;
    program.file("Samples/a.ods");
    program.file("Samples/.b.ods");
    program.file("Samples/~c.xlsx");
    program.file("Samples/nested/d.ods");
    // Only the folder's own files are stored. nested/d.ods is left out, while the dot file and the
    // tilde file are kept, whatever their extension.
    tsl::RecordSampleFiles(program.path("Samples"));
    const QString stored = tsl::settings::read("Snapshot");
    const QString plain = tsl::DecodeSnapshot(stored, "marigold");
    // The stored length equals the plain text's byte count, one character per byte.
    EXPECT_EQ(stored.size(), plain.toUtf8().size());
    // There is no empty entry at either end, so splitting on '|' yields only paths.
    EXPECT_FALSE(plain.startsWith('|'));
    EXPECT_FALSE(plain.endsWith('|'));
    const QString s = program.root() + "/Samples/";
    EXPECT_EQ(asSet(plain.split('|')), asSet({s + "a.ods", s + ".b.ods", s + "~c.xlsx"}));
    EXPECT_EQ(tsl::RecordedSampleFiles(), plain.split('|'));
    // The decoded paths come in the same order as ListSampleFiles gives them.
    EXPECT_EQ(tsl::RecordedSampleFiles(), tsl::ListSampleFiles(program.path("Samples")));
}

TEST(RecordSampleFiles, UnicodeProgramFolderStillRoundTrips) {
    TempSettings store;
    TempTree tree;
    tree.file("Prögram 样本/Samples/x.ods");
    const QString folder = tree.path("Prögram 样本");
    tsl::RecordSampleFiles(folder + "/Samples");
    EXPECT_EQ(tsl::RecordedSampleFiles(), QStringList{folder + "/Samples/x.ods"});
    EXPECT_EQ(tsl::SampleFilesToAdd(tsl::RecordedSampleFiles(), {}),
              QStringList{folder + "/Samples/x.ods"});
}

TEST(RecordSampleFiles, MissingFolderStoresTheEmptyText) {
    TempSettings store;
    TempTree program;
    // A stale value is overwritten with empty text, not removed, so reading with a default still
    // gives "".
    tsl::settings::write("Snapshot", "stale");
    tsl::RecordSampleFiles(program.path("Samples"));
    EXPECT_EQ(tsl::settings::read("Snapshot", "absent"), "");
    EXPECT_TRUE(tsl::RecordedSampleFiles().isEmpty());
}

TEST(RecordSampleFiles, OwnKeyFromTheSetting) {
    TempSettings store;
    TempTree program;
    program.file("Samples/a.ods");
    tsl::settings::write("SnapshotKey", "tulip");
    tsl::RecordSampleFiles(program.path("Samples"));
    const QString stored = tsl::settings::read("Snapshot");
    EXPECT_EQ(tsl::DecodeSnapshot(stored, "tulip"), program.root() + "/Samples/a.ods");
    // Decoding with the default key does not give the path back.
    EXPECT_NE(tsl::DecodeSnapshot(stored, "marigold"), program.root() + "/Samples/a.ods");
}

TEST(SampleFilesToAdd, ExactCaseSensitiveDuplicateTest) {
    TempTree t;
    t.file("S/a.ods");
    t.file("S/b.ods");
    t.file("S/c.ods");
    const QString a = t.path("S/a.ods"), b = t.path("S/b.ods"), c = t.path("S/c.ods");
    const QString gone = t.path("S/gone.ods");
    QString upperA = a;
    upperA.replace("a.ods", "A.ODS");
    struct Row {
        QStringList recorded, listed, expected;
    } rows[] = {
        {{a, b, c}, {}, {a, b, c}},
        {{a, b, c}, {a, b, c}, {}},
        {{a, gone, c}, {}, {a, c}},
        {{a, b}, {upperA}, {a, b}},
        {{a, a, b}, {}, {a, b}},
        {{a, "", b}, {b}, {a}},
        {{}, {a}, {}},
    };
    // Row by row: with nothing listed, all are kept; with all listed, none are. A missing file is
    // dropped. An upper-case twin in the list does not count, because the test is case-sensitive.
    // A repeat is kept once. An empty entry is dropped, and b is already listed. An empty record
    // gives nothing.
    for (const Row& r : rows) {
        EXPECT_EQ(tsl::SampleFilesToAdd(r.recorded, r.listed), r.expected)
            << r.recorded.join(",").toStdString();
    }
}

}  // namespace
