// File names are bytes: every name, UTF-8 or not, goes to text and back unchanged, and the URL
// handed to the suite names exactly those bytes whatever our locale.
#include "common/FileNames.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

#include <string>

namespace {

// One name as raw bytes; undecoded is true when some byte is not part of valid UTF-8.
struct NameCase {
    const char* name;
    QByteArray bytes;
    bool undecoded;  // holds bytes that are not UTF-8
};

class FileNameBytes : public ::testing::TestWithParam<NameCase> {};

// Decoding and then encoding must give back the same bytes for every name. Only valid UTF-8 must
// also match plain fromUtf8, which would replace the other names' bad bytes.
TEST_P(FileNameBytes, SurviveTheTripThroughText) {
    const QString text = tsl::decodeFileName(GetParam().bytes);
    EXPECT_EQ(tsl::encodeFileName(text), GetParam().bytes);
    EXPECT_EQ(tsl::hasUndecodedBytes(text), GetParam().undecoded);
    if (!GetParam().undecoded) {
        EXPECT_EQ(text, QString::fromUtf8(GetParam().bytes));
    }
}

// The cases cover the ways UTF-8 fails: a Latin-1 byte, an overlong form, an encoded surrogate, a
// sequence cut short, a code point past Unicode, a lone continuation byte, and bad bytes between
// valid ones.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBytes,
    ::testing::Values(
        NameCase{"Ascii", "book.ods", false},
        NameCase{"Umlauts", "Kundenliste \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x80\x93 2024.ods", false},
        NameCase{"OutsideTheBasicPlane", "\xf0\x9f\x93\x8a.ods", false},
        NameCase{"Latin1", "alt-\xe9t\xe9.ods", true}, NameCase{"Overlong", "a\xc0\xaf.ods", true},
        NameCase{"EncodedSurrogate", "a\xed\xb3\xa9.ods", true},
        NameCase{"CutShort", "a\xe2\x82", true}, NameCase{"PastUnicode", "\xf4\x90\x80\x80", true},
        NameCase{"LoneContinuation", "\x80\xbf", true},
        NameCase{"MixedWithValid", "\xc3\xa4\xff\xc3\xb6", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each byte that is not UTF-8 becomes one code unit, 0xDC00 plus the byte, as Python's
// surrogateescape does. So 11 bytes give 11 units, 0xE9 at index 4 becomes 0xDCE9, and
// printableFileName shows it as \xe9.
TEST(FileNames, UndecodedBytesAreTheSurrogatesPythonUses) {
    const QString text = tsl::decodeFileName("alt-\xe9t\xe9.ods");
    ASSERT_EQ(text.size(), 11);
    EXPECT_EQ(text.at(4).unicode(), 0xDCE9);
    EXPECT_EQ(tsl::printableFileName(text), QStringLiteral("alt-\\xe9t\\xe9.ods"));
    EXPECT_EQ(tsl::printableFileName(QStringLiteral("plain.ods")), QStringLiteral("plain.ods"));
}

// Control characters in a name would act on the terminal the message is shown on.
TEST(FileNames, ControlCharactersAreShownEscapedAsLsDoes) {
    // shown is what printableFileName must give and shownInMessage what printableMessage must
    // give; they differ only in the row with newline and carriage return, which a message keeps.
    struct Case {
        QString name;
        QString shown;
        QString shownInMessage;
    };
    // C0 controls, DEL and the C1 control U+009B are escaped, and a decoded stray byte shows as
    // \xff. Letters and a no-break space pass through.
    const std::vector<Case> table = {
        {QStringLiteral("a\x1b[2Jb.ods"), QStringLiteral("a\\x1b[2Jb.ods"),
         QStringLiteral("a\\x1b[2Jb.ods")},
        {QStringLiteral("bell\a.ods"), QStringLiteral("bell\\a.ods"),
         QStringLiteral("bell\\a.ods")},
        {QStringLiteral("two\nlines\r.ods"), QStringLiteral("two\\nlines\\r.ods"),
         QStringLiteral("two\nlines\r.ods")},
        {QStringLiteral("tab\tdel\x7f.ods"), QStringLiteral("tab\\tdel\\x7f.ods"),
         QStringLiteral("tab\\tdel\\x7f.ods")},
        {QString::fromUtf16(u"c1\u009b31m.ods"), QStringLiteral("c1\\x9b31m.ods"),
         QStringLiteral("c1\\x9b31m.ods")},
        {tsl::decodeFileName("\x1b\xff.ods"), QStringLiteral("\\x1b\\xff.ods"),
         QStringLiteral("\\x1b\\xff.ods")},
        {QString::fromUtf16(u"K\u00e4se \u00a0.ods"), QString::fromUtf16(u"K\u00e4se \u00a0.ods"),
         QString::fromUtf16(u"K\u00e4se \u00a0.ods")},
    };
    for (const Case& c : table) {
        EXPECT_EQ(tsl::printableFileName(c.name), c.shown) << c.shown.toStdString();
        EXPECT_EQ(tsl::printableMessage(c.name), c.shownInMessage) << c.shown.toStdString();
    }
}

TEST(FileNames, UrlNamesTheBytesPercentEncoded) {
    EXPECT_EQ(tsl::fileUrlOfPath(QStringLiteral("/data/Mail list.ods")),
              QStringLiteral("file:///data/Mail%20list.ods"));
    // The bytes are percent-encoded as stored: the UTF-8 pair of ä becomes %C3%A4, and space, #
    // and % are escaped so that the URL names the same file.
    EXPECT_EQ(tsl::fileUrlOfPath(tsl::decodeFileName("/d/K\xc3\xa4 #1%.ods")),
              QStringLiteral("file:///d/K%C3%A4%20%231%25.ods"));
    // A byte that is not UTF-8 goes into the URL as itself, %E9, not as the encoding of its
    // surrogate.
    EXPECT_EQ(tsl::fileUrlOfPath(tsl::decodeFileName("/d/alt-\xe9t\xe9.ods")),
              QStringLiteral("file:///d/alt-%E9t%E9.ods"));
    EXPECT_TRUE(tsl::fileUrlOfPath(QStringLiteral("rel.ods")).endsWith(QStringLiteral("/rel.ods")));
    EXPECT_TRUE(
        tsl::fileUrlOfPath(QStringLiteral("rel.ods")).startsWith(QStringLiteral("file:///")));
}

TEST(FileNames, UrlsGiveBackTheBytesTheyName) {
    for (const QByteArray& bytes :
         {QByteArray("/d/alt-\xe9t\xe9.ods"), QByteArray("/d/K\xc3\xa4 100%.ods")}) {
        const QString path = tsl::decodeFileName(bytes);
        const QUrl url(tsl::fileUrlOfPath(path));
        EXPECT_EQ(tsl::encodeFileName(tsl::localPathOfUrl(url)), bytes);
    }
    // A URL that is not a local file gives an empty path.
    EXPECT_TRUE(tsl::localPathOfUrl(QUrl(QStringLiteral("https://example.com/a.ods"))).isEmpty());
}

}  // namespace
