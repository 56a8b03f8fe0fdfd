/*
 * Checks the address scanner end to end and piece by piece: ExtractEmailToArray over whole texts,
 * then BlankPunctuation, SplitCandidates, IsValidEmail, IsValidInternationalEmail and SeenKey on
 * their own. The scanner keeps a seen-address set that persists across calls until
 * renewSeenAddresses, so each test renews it first, and the international tests also read its
 * skipped counter. Table suites pair an input with the exact list expected in text order.
 * Standalone tests cover very large inputs, the per-candidate UI callback and the seen set's
 * lifetime. A step hook that throws checks that each failing step is reported and that the scan
 * goes on.
 */
#include "common/ErrorReport.h"
#include "extraction/ExtractEmails.h"
#include "extraction/InternationalAddress.h"
#include "extraction/ScannerStepHook.h"
#include "support/QtPrinters.h"
#include "support/RecordingReporter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tsl::test::RecordingReporter;

// Renewing first makes the result depend only on this text; otherwise an address found by an
// earlier case would be dropped as already seen.
QStringList scanFresh(const QString& text) {
    tsl::renewSeenAddresses();
    return tsl::ExtractEmailToArray(text);
}

// A case's text and the addresses it must yield, in text order; an empty list means nothing may be
// found.
struct ScanCase {
    const char* text;
    std::vector<const char*> expected;
};

class ScannerTable : public ::testing::TestWithParam<ScanCase> {};

// The whole list is compared, so order, letter case and suppressed duplicates all count; the text
// is printed when a case fails.
TEST_P(ScannerTable, FindsExactlyTheExpectedAddresses) {
    const ScanCase& c = GetParam();
    QStringList expected;
    for (const char* e : c.expected) {
        expected.append(QString::fromUtf8(e));
    }
    EXPECT_EQ(scanFresh(QString::fromUtf8(c.text)), expected) << c.text;
}

// Among these cases, a doubled trailing stop or a trailing ".x" keeps the address out, while one
// trailing stop is dropped even inside brackets. A later spelling of an address that differs only
// in case is dropped. A plus sign, quotes, a bare IP literal in brackets, a one-letter top-level
// label or a leading full stop make a token yield nothing. Each of the 27 cut characters splits
// two addresses, while "-", "_", ".", "@" and "+" stay inside a token.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ScannerTable,
    ::testing::Values(
        ScanCase{"Contact: John.Smith@Example.COM.", {"John.Smith@Example.COM"}},
        ScanCase{"Bob <bob@example.org>", {"bob@example.org"}},
        ScanCase{"(ann@example.com)", {"ann@example.com"}},
        ScanCase{"mailto:ann@example.com", {"ann@example.com"}},
        ScanCase{"ann@example.com;carl@example.org", {"ann@example.com", "carl@example.org"}},
        ScanCase{"ann@example.com/carl@example.org", {"ann@example.com", "carl@example.org"}},
        ScanCase{"ann@example.com,ANN@EXAMPLE.COM", {"ann@example.com"}},
        ScanCase{"user@mail.example.com.\tother@example.net",
                 {"user@mail.example.com", "other@example.net"}},
        ScanCase{"ann@example.com\r\ncarl@example.org", {"ann@example.com", "carl@example.org"}},
        ScanCase{"ann@example.com\rcarl@example.org", {"ann@example.com", "carl@example.org"}},
        // A lone line feed separates too (a line break typed in a cell).
        ScanCase{"ann@example.com\ncarl@example.org", {"ann@example.com", "carl@example.org"}},
        ScanCase{"Ann Smith\nann@example.com", {"ann@example.com"}},
        ScanCase{"a@example.com\n\r\n\tb@example.com  \r\rc@example.com\n",
                 {"a@example.com", "b@example.com", "c@example.com"}},
        ScanCase{"x ann@example.com.. y", {}}, ScanCase{"first.last+tag@example.com", {}},
        ScanCase{"'al'@example.net", {}}, ScanCase{"[ann@192.0.2.1]", {}},
        ScanCase{"ann@host.c", {}}, ScanCase{"-ann@example.com", {"-ann@example.com"}},
        ScanCase{".ann@example.com", {}},
        ScanCase{"ann@example.com ann@example.com", {"ann@example.com"}}, ScanCase{"", {}},
        ScanCase{"no commercial at here. Really.", {}},
        // Every one of the 27 characters cuts; the five kept ones do not.
        ScanCase{"a@b.cd,e@f.gh!i@j.kl\"m@n.op#q@r.st$u@v.wx%y@z.ab&c@d.ef'g@h.ij(k@l.mn)"
                 "o@p.qr*s@t.uv/w@x.yz:a1@b.cd;a2@b.cd<a3@b.cd=a4@b.cd>a5@b.cd?a6@b.cd[a7@b.cd"
                 "\\a8@b.cd]a9@b.cd^b1@b.cd`b2@b.cd{b3@b.cd|b4@b.cd}b5@b.cd~b6@b.cd",
                 {"a@b.cd",  "e@f.gh",  "i@j.kl",  "m@n.op",  "q@r.st",  "u@v.wx",  "y@z.ab",
                  "c@d.ef",  "g@h.ij",  "k@l.mn",  "o@p.qr",  "s@t.uv",  "w@x.yz",  "a1@b.cd",
                  "a2@b.cd", "a3@b.cd", "a4@b.cd", "a5@b.cd", "a6@b.cd", "a7@b.cd", "a8@b.cd",
                  "a9@b.cd", "b1@b.cd", "b2@b.cd", "b3@b.cd", "b4@b.cd", "b5@b.cd", "b6@b.cd"}},
        ScanCase{"a-b_c@d-e.fg x+y@z.ab", {"a-b_c@d-e.fg"}},
        // A no-break space separates like a space; other characters beyond ASCII do not.
        ScanCase{"ann@example.com\u00a0carl@example.org", {"ann@example.com", "carl@example.org"}},
        ScanCase{"nobody@nowhere.uk\u00a0", {"nobody@nowhere.uk"}},
        ScanCase{"ann@example.com\u200bcarl@example.org", {}},
        ScanCase{"j\u00f6rg@example.com ok@example.com", {"ok@example.com"}},
        // A trailing full stop inside a bracketed pair is not dropped twice.
        ScanCase{"(ann@example.com.)", {"ann@example.com"}}, ScanCase{"ann@example.com.x", {}}));

// Each Unicode space cuts like a space: after an address, between two, and before a full stop
// that is then dropped. Characters that only look blank do not.
struct SpaceCase {
    // The UTF-16 code unit placed between and around addresses.
    char16_t space;
    // True if the character must split tokens like an ASCII space.
    bool separates;
};

class UnicodeSpaces : public ::testing::TestWithParam<SpaceCase> {};

// Each character is tried in three layouts: between two addresses, after a label and an address,
// and after an address that ends in a full stop and is followed by the character twice.
TEST_P(UnicodeSpaces, CutLikeASpace) {
    const SpaceCase& c = GetParam();
    // A one-character string, so it can be concatenated with the literals below.
    const QString sp(QChar(c.space));
    const QString between =
        QStringLiteral("ann@example.com") + sp + QStringLiteral("carl@example.org");
    const QString after = QStringLiteral("Contact") + sp + QStringLiteral("nobody@nowhere.uk") + sp;
    const QString stop = QStringLiteral("x") + sp + QStringLiteral("dot@example.net.") + sp + sp;
    if (c.separates) {
        EXPECT_EQ(scanFresh(between), (QStringList{"ann@example.com", "carl@example.org"}));
        EXPECT_EQ(scanFresh(after), QStringList{"nobody@nowhere.uk"});
        EXPECT_EQ(scanFresh(stop), QStringList{"dot@example.net"});
        // SplitCandidates is checked directly, so a wrong result points at the splitting step and
        // not at validation.
        EXPECT_EQ(tsl::SplitCandidates(between),
                  (QStringList{"ann@example.com", "carl@example.org"}));
    } else {
        // A character that does not separate leaves one fused token that fails validation, so no
        // address is found.
        EXPECT_TRUE(scanFresh(between).isEmpty());
        EXPECT_TRUE(scanFresh(after).isEmpty());
        // One piece and not zero, because the fused token still holds an "@" and a ".".
        EXPECT_EQ(tsl::SplitCandidates(between).size(), 1);
    }
}

// The name generator prints the code point in hex (0x00A0 gives "a0"), which keeps the generated
// test names unique and readable.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnicodeSpaces,
    ::testing::Values(SpaceCase{0x00A0, true}, SpaceCase{0x2000, true}, SpaceCase{0x2001, true},
                      SpaceCase{0x2002, true}, SpaceCase{0x2003, true}, SpaceCase{0x2004, true},
                      SpaceCase{0x2005, true}, SpaceCase{0x2006, true}, SpaceCase{0x2007, true},
                      SpaceCase{0x2008, true}, SpaceCase{0x2009, true}, SpaceCase{0x200A, true},
                      SpaceCase{0x202F, true}, SpaceCase{0x205F, true}, SpaceCase{0x3000, true},
                      SpaceCase{0x2028, true}, SpaceCase{0x2029, true},
                      // zero-width space, word joiner, soft hyphen, byte-order mark, next line
                      SpaceCase{0x200B, false}, SpaceCase{0x2060, false}, SpaceCase{0x00AD, false},
                      SpaceCase{0xFEFF, false}, SpaceCase{0x0085, false}),
    [](const auto& testInfo) { return QString::number(testInfo.param.space, 16).toStdString(); });

// The same text without and with the international option: what each returns, and how many
// distinct international addresses the first passed over.
struct InternationalCase {
    // Text scanned twice: once with default options and once with international addresses enabled.
    const char* text;
    std::vector<const char*> byDefault;
    // What the scan returns with ScanOptions{true}.
    std::vector<const char*> international;
    // How many distinct international addresses the default scan passed over, by key, so spellings
    // that differ only in case count once.
    int skipped;
};

class InternationalTable : public ::testing::TestWithParam<InternationalCase> {};

// Converts a list of UTF-8 literals into a QStringList, keeping its order.
QStringList fromUtf8(const std::vector<const char*>& texts) {
    QStringList out;
    for (const char* t : texts) {
        out.append(QString::fromUtf8(t));
    }
    return out;
}

// The seen set is renewed before each scan, so the second scan does not treat addresses found or
// skipped by the first as already seen. The last renewal keeps this case's state from reaching the
// next one.
TEST_P(InternationalTable, OnlyWithTheOptionAndCountedWithout) {
    const InternationalCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    tsl::renewSeenAddresses();
    EXPECT_EQ(tsl::ExtractEmailToArray(text), fromUtf8(c.byDefault)) << c.text;
    EXPECT_EQ(tsl::seenAddresses().skippedInternational(), c.skipped) << c.text;
    tsl::renewSeenAddresses();
    // No callback, no found counter, and the international option on.
    EXPECT_EQ(tsl::ExtractEmailToArray(text, {}, nullptr, tsl::ScanOptions{true}),
              fromUtf8(c.international))
        << c.text;
    // With the option on, international addresses are taken, not skipped, so the counter stays at
    // zero.
    EXPECT_EQ(tsl::seenAddresses().skippedInternational(), 0) << c.text;
    tsl::renewSeenAddresses();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, InternationalTable,
    ::testing::Values(
        InternationalCase{"j\u00f8rgen@firma.dk", {}, {"j\u00f8rgen@firma.dk"}, 1},
        InternationalCase{"henrikh\u00f8j@msn.com; str\u00f8mkilden@energi.dk",
                          {},
                          {"henrikh\u00f8j@msn.com", "str\u00f8mkilden@energi.dk"},
                          2},
        InternationalCase{"info@m\u00fcller.de", {}, {"info@m\u00fcller.de"}, 1},
        // Printed as found; the same address in other letter case is the same address.
        InternationalCase{"J\u00f8rgen@M\u00fcller.DE j\u00f8rgen@m\u00fcller.de "
                          "J\u00d8RGEN@M\u00dcLLER.de",
                          {},
                          {"J\u00f8rgen@M\u00fcller.DE"},
                          1},
        InternationalCase{"ann@example.com, \u00e5se@example.com, Ann@Example.com",
                          {"ann@example.com"},
                          {"ann@example.com", "\u00e5se@example.com"},
                          1},
        InternationalCase{"\u03c7\u03c1\u03ae\u03c3\u03c4\u03b7\u03c2@"
                          "\u03c0\u03b1\u03c1\u03ac\u03b4\u03b5\u03b9\u03b3\u03bc\u03b1."
                          "\u03b5\u03bb",
                          {},
                          {"\u03c7\u03c1\u03ae\u03c3\u03c4\u03b7\u03c2@"
                           "\u03c0\u03b1\u03c1\u03ac\u03b4\u03b5\u03b9\u03b3\u03bc\u03b1."
                           "\u03b5\u03bb"},
                          1},
        InternationalCase{"\u7528\u6237@\u4f8b\u5b50.\u5e7f\u544a",
                          {},
                          {"\u7528\u6237@\u4f8b\u5b50.\u5e7f\u544a"},
                          1},
        // A combining mark after its letter (decomposed form) belongs to the address.
        InternationalCase{"mu\u0308ller@example.de", {}, {"mu\u0308ller@example.de"}, 1},
        InternationalCase{"\u0905\u091c\u092f@\u0921\u093e\u091f\u093e\u092e\u0947\u0932."
                          "\u092d\u093e\u0930\u0924",
                          {},
                          {"\u0905\u091c\u092f@\u0921\u093e\u091f\u093e\u092e\u0947\u0932."
                           "\u092d\u093e\u0930\u0924"},
                          1},
        // What is not an address stays out either way.
        InternationalCase{"\u00abj\u00f8rgen@firma.dk\u00bb", {}, {}, 0},
        InternationalCase{"j\u00f8rgen@firma.d", {}, {}, 0},
        InternationalCase{"j\u00f8rgen@m\u00fcller..de", {}, {}, 0},
        InternationalCase{"j\u00f8rgen@exa_mple.dk", {}, {}, 0},
        InternationalCase{"ann@m\u00fcller.123", {}, {}, 0},
        InternationalCase{"ann@ex\u2010ample.com", {}, {}, 0},            // a hyphen, not "-"
        InternationalCase{"ann@m\u00fcller\u3002de", {}, {}, 0},          // ideographic stop
        InternationalCase{"ann@xn--zz.m\u00fcller.de", {}, {}, 0},        // broken A-label
        InternationalCase{"\u0308ann@example.de", {}, {}, 0},             // mark first
        InternationalCase{"j\u00f8rgen\u2122@firma.dk", {}, {}, 0},       // a symbol
        InternationalCase{"first.last+tag@m\u00fcller.de", {}, {}, 0}));  // plus sign

// 0xD800 with no low surrogate after it is not a letter, so neither the validator nor the scanner
// accepts the text.
TEST(International, ALoneSurrogateIsNoAddress) {
    const QString lone = QStringLiteral("j") + QChar(0xD800) + QStringLiteral("rgen@firma.dk");
    EXPECT_FALSE(tsl::IsValidInternationalEmail(lone));
    EXPECT_TRUE(tsl::ExtractEmailToArray(lone, {}, nullptr, tsl::ScanOptions{true}).isEmpty());
    // Renews the shared set so this test leaves nothing behind for later tests.
    tsl::renewSeenAddresses();
    // A pair is one letter beyond the basic plane: a valid one.
    const QString pair = QStringLiteral("\U00020000@example.com");
    EXPECT_TRUE(tsl::IsValidInternationalEmail(pair));
}

// The international validator refuses text that is all ASCII, even a valid address or an A-label
// domain, so ASCII addresses go through IsValidEmail only.
TEST(International, AllAsciiIsLeftToThePattern) {
    for (const char* ascii : {"ann@example.com", "ann@example.xn--p1ai", "ann@localhost"}) {
        EXPECT_FALSE(tsl::IsValidInternationalEmail(QString::fromUtf8(ascii))) << ascii;
    }
}

// A mixed-case ASCII key folds to lower case, and "ØRGEN"/"ÜLLER" fold to "ørgen"/"üller" too.
TEST(International, KeysFoldCaseOnlyBeyondAscii) {
    EXPECT_EQ(tsl::SeenKey(QStringLiteral("Ann@Example.COM")), "ann@example.com");
    EXPECT_EQ(tsl::SeenKey(QString::fromUtf8("J\u00d8RGEN@M\u00dcLLER.de")),
              QString::fromUtf8("j\u00f8rgen@m\u00fcller.de"));
}

TEST(International, TheSkippedAreCountedOncePerRunAndRenewedWithIt) {
    tsl::renewSeenAddresses();
    int64_t found = 0;
    tsl::ExtractEmailToArray(QString::fromUtf8("j\u00f8rgen@firma.dk ann@example.com"), {}, &found);
    tsl::ExtractEmailToArray(QString::fromUtf8("J\u00d8RGEN@FIRMA.DK \u00e5se@firma.dk"), {},
                             &found);
    EXPECT_EQ(tsl::seenAddresses().skippedInternational(), 2);
    EXPECT_EQ(tsl::seenAddresses().size(), 1);
    EXPECT_EQ(found, 1);  // the passed over are not found
    tsl::renewSeenAddresses();
    EXPECT_EQ(tsl::seenAddresses().skippedInternational(), 0);
}

// A whole string and whether IsValidEmail must accept it.
struct ValidCase {
    const char* candidate;
    bool valid;
};

class ValidatorTable : public ::testing::TestWithParam<ValidCase> {};

// The candidate is passed unchanged, so any leading or trailing character must make it fail.
TEST_P(ValidatorTable, MatchesTheWholeCandidate) {
    const ValidCase& c = GetParam();
    EXPECT_EQ(tsl::IsValidEmail(QString::fromUtf8(c.candidate)), c.valid) << c.candidate;
}

// Whole-string matching: surrounding spaces, CR or LF fail. Bracketed IPv4 octets above 255 or
// with a leading zero fail. A numeric last label fails. Letters outside ASCII fail, including the
// Kelvin sign and long s, which some case-insensitive engines would match as "k" and "s".
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ValidatorTable,
    ::testing::Values(
        ValidCase{"ann@example.com", true}, ValidCase{"John.Smith@Example.COM", true},
        ValidCase{"user@example.com", true}, ValidCase{"-ann@example.com", true},
        ValidCase{"_ann@example.com", true}, ValidCase{"a..b@example.com", true},
        ValidCase{"ann.@example.com", true}, ValidCase{"ann@-host-.example.com", true},
        ValidCase{"ann@mail.sub.example.com", true}, ValidCase{"ann@[192.0.2.1]", true},
        ValidCase{"ann@[192.0.2.com", true}, ValidCase{"ann@host.4]", true},
        ValidCase{"ann@[255.249.199.99]", true}, ValidCase{"ann@[192.0.2.256]", false},
        ValidCase{"ann@[192.0.2.01]", false}, ValidCase{"ann@[192.0.2]", false},
        ValidCase{".ann@example.com", false}, ValidCase{"@example.com", false},
        ValidCase{"ann@.example.com", false}, ValidCase{"ann@example..com", false},
        ValidCase{"ann@host.c", false}, ValidCase{"user@example.com1", false},
        ValidCase{"ann@192.0.2.1", false}, ValidCase{"ann@localhost", false},
        ValidCase{"ann@example.com.", false}, ValidCase{"ann@example.com\n", false},
        ValidCase{"\nann@example.com", false}, ValidCase{"ann@exam\nple.com", false},
        ValidCase{"ann@example.com\r", false}, ValidCase{" ann@example.com", false},
        ValidCase{"ann@example.com ", false}, ValidCase{"first.last+tag@example.com", false},
        ValidCase{"ann@exa_mple.com", false}, ValidCase{"j\u00f6rg@example.com", false},
        ValidCase{"ann@example.c\u00f6m", false},
        // Letters that fold to ASCII in some engines must not pass.
        ValidCase{"ann@example.\u212aa", false},    // Kelvin sign
        ValidCase{"\u017fann@example.com", false},  // long s
        ValidCase{"ann@ex@ample.com", false}, ValidCase{"", false}));

// A NUL at either end must not end the match early, and upper-case ASCII passes, so the ASCII
// pattern ignores case.
TEST(Validator, EmbeddedNulAndMixedCaseAreExact) {
    const QChar nul(u'\0');
    EXPECT_FALSE(tsl::IsValidEmail(QStringLiteral("ann@example.com") + nul));
    EXPECT_FALSE(tsl::IsValidEmail(nul + QStringLiteral("ann@example.com")));
    EXPECT_TRUE(tsl::IsValidEmail(QStringLiteral("ANN@EXAMPLE.COM")));
}

// 1 << 20 is 1,048,576 letters before the "@"; both the pass and the fail must finish without deep
// recursion.
TEST(Validator, LongTokensAreLinearAndDoNotOverflowTheStack) {
    // 1 MB of letters with an "@" and a ".": a backtracking engine recurses per character.
    QString local(1 << 20, QLatin1Char('a'));
    EXPECT_TRUE(tsl::IsValidEmail(local + QStringLiteral("@example.com")));
    EXPECT_FALSE(tsl::IsValidEmail(local + QStringLiteral("@example.c")));
    // 200,000 "ab." labels make a 600,000-character domain; ending in "com" passes and ending in
    // "1" fails on the numeric last label.
    QString labels;
    for (int i = 0; i < 200000; ++i) {
        labels += QStringLiteral("ab.");
    }
    EXPECT_TRUE(tsl::IsValidEmail(QStringLiteral("x@") + labels + QStringLiteral("com")));
    EXPECT_FALSE(tsl::IsValidEmail(QStringLiteral("x@") + labels + QStringLiteral("1")));
}

TEST(Scanner, HugeCellsAreScannedWhole) {
    // Several megabytes in one cell: an address at each end and a 1 MB token between.
    QString text = QStringLiteral("first@example.com ");
    text += QString(1 << 20, QLatin1Char('a')) + QStringLiteral("@") +
            QString(1 << 20, QLatin1Char('b')) + QStringLiteral(".com ");
    QString filler;
    for (int i = 0; i < 200000; ++i) {
        filler += QStringLiteral("word, (a.b) @ x ");
    }
    text += filler + QStringLiteral("last@example.org.");
    const QStringList found = scanFresh(text);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0], "first@example.com");
    EXPECT_EQ(found[1].size(), 2 * (1 << 20) + 5);
    EXPECT_EQ(found[2], "last@example.org");
}

// Each of the 27 listed characters becomes a space one for one, so indices keep matching the
// input.
TEST(Scanner, PatternIsTheDocumentedOne) {
    // The 27 blanked characters keep the text's length; nothing else changes.
    const QString all = QStringLiteral(",!\"#$%&'()*/:;<=>?[\\]^`{|}~");
    ASSERT_EQ(all.size(), 27);
    EXPECT_EQ(tsl::BlankPunctuation(all), QString(27, QLatin1Char(' ')));
    // Every other code point below 0x180 must pass through unchanged.
    QString others;
    for (char16_t c = 0; c < 0x180; ++c) {
        if (!all.contains(QChar(c))) {
            others.append(QChar(c));
        }
    }
    EXPECT_EQ(tsl::BlankPunctuation(others), others);
    // "(g)" becomes " g " while "+", "-", "." and "_" stay; the input is compared with its copy to
    // show it is not changed in place.
    const QString input = QStringLiteral("a+b-c.d@e_f (g)");
    const QString copy = input;
    EXPECT_EQ(tsl::BlankPunctuation(input), "a+b-c.d@e_f  g ");
    EXPECT_EQ(input, copy);
}

// Splitting is on spaces, tabs, CR and LF. A piece is kept only if it has both an "@" and a ".",
// in any order, so ".@" and "@." stay while "a@b" and "c.d" go.
TEST(Scanner, SplitKeepsOnlyPiecesWithAtAndDotInTextOrder) {
    EXPECT_EQ(tsl::SplitCandidates(QStringLiteral("  x.y@z  a@b\tc.d\r\n.@\r@.\nq@w.e.e  ")),
              (QStringList{"x.y@z", ".@", "@.", "q@w.e.e"}));
    EXPECT_EQ(tsl::SplitCandidates(QStringLiteral("a@b a.b @ . a@a@b.b.b")),
              QStringList{"a@a@b.b.b"});
    // A null string yields an empty list.
    EXPECT_TRUE(tsl::SplitCandidates(QString()).isEmpty());
}

// The set stores folded keys, and Exists looks up its argument as given, so only the lower-case
// form is reported. The repeat is dropped in a later call, and only renewal lets the mixed-case
// spelling be returned again.
TEST(SeenSet, SpansCallsUntilRenewed) {
    tsl::renewSeenAddresses();
    EXPECT_EQ(tsl::ExtractEmailToArray("ann@example.com"), QStringList{"ann@example.com"});
    EXPECT_TRUE(tsl::ExtractEmailToArray("Ann@Example.Com").isEmpty());
    EXPECT_TRUE(tsl::seenAddresses().Exists("ann@example.com"));
    EXPECT_FALSE(tsl::seenAddresses().Exists("Ann@Example.Com"));
    EXPECT_EQ(tsl::ExtractEmailToArray("carl@example.org ann@example.com"),
              QStringList{"carl@example.org"});
    EXPECT_EQ(tsl::seenAddresses().size(), 2);
    tsl::renewSeenAddresses();
    EXPECT_EQ(tsl::seenAddresses().size(), 0);
    EXPECT_EQ(tsl::ExtractEmailToArray("Ann@Example.Com"), QStringList{"Ann@Example.Com"});
    tsl::renewSeenAddresses();
}

TEST(Scanner, LetsTheUiThroughBeforeEachCandidate) {
    tsl::renewSeenAddresses();
    QStringList seenAtCall;
    int calls = 0;
    const QStringList found =
        tsl::ExtractEmailToArray("a@b.cd word x.y@z a@b.cd e@f.gh", [&] { ++calls; });
    EXPECT_EQ(calls, 4);  // a@b.cd, x.y@z, a@b.cd, e@f.gh — not "word"
    EXPECT_EQ(found, (QStringList{"a@b.cd", "e@f.gh"}));
}

// Scanner steps failing: each is reported with its own label and the scan resumes.
int failingLine = 0;
// Plain globals, because the hook is a plain function pointer with no place for a captured state.
int failCount = 0;
// Throws only for the chosen step label and only while failCount is above zero, so a case with
// failures = 2 throws exactly twice and later steps run normally.
void failAt(int line) {
    if (line == failingLine && failCount-- > 0) {
        throw tsl::Error(QStringLiteral("Injected"));
    }
}

struct StepCase {
    // The step label that the scanner passes to the hook and that the report must carry.
    int line;
    // How many times the step throws; the number of reports must match it.
    int failures;
    const char* text;
    std::vector<const char*> expected;
};

class ScannerSteps : public ::testing::TestWithParam<StepCase> {};

// The hook is removed right after the scan so later tests run without it; only the first report is
// checked in detail.
TEST_P(ScannerSteps, FailingStepIsReportedAndTheScanGoesOn) {
    const StepCase& c = GetParam();
    RecordingReporter rec;
    failingLine = c.line;
    failCount = c.failures;
    tsl::detail::setScannerStepHook(&failAt);
    const QStringList found = scanFresh(QString::fromUtf8(c.text));
    tsl::detail::setScannerStepHook(nullptr);
    QStringList expected;
    for (const char* e : c.expected) {
        expected.append(QString::fromUtf8(e));
    }
    EXPECT_EQ(found, expected);
    ASSERT_EQ(static_cast<int>(rec.reports.size()), c.failures);
    EXPECT_EQ(rec.reports[0].location, "ExtractEmails.ExtractEmailToArray");
    EXPECT_EQ(rec.reports[0].line, c.line);
    EXPECT_EQ(rec.reports[0].description, "Injected");
}

INSTANTIATE_TEST_SUITE_P(Labels, ScannerSteps,
                         ::testing::Values(
                             // Blanking fails: the text is split unblanked.
                             StepCase{104, 1, "(a@b.cd) e@f.gh", {"e@f.gh"}},
                             // Splitting fails: nothing to look at.
                             StepCase{106, 1, "a@b.cd e@f.gh", {}},
                             // Validation fails: the candidate is taken as valid.
                             StepCase{120, 1, "x@y.z a@b.cd", {"x@y.z", "a@b.cd"}},
                             // Lookup fails: the key counts as new.
                             StepCase{124, 2, "a@b.cd A@B.CD a@b.cd", {"a@b.cd", "A@B.CD"}},
                             // Adding fails: the address is returned but not remembered.
                             StepCase{126, 1, "a@b.cd A@B.CD a@b.cd", {"a@b.cd", "A@B.CD"}}));

}  // namespace
