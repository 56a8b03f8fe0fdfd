// What of a link target goes to the scanner: every recipient of a mailto: link and nothing
// else of it; other targets as they are.
#ifdef TESSALOOM_HAVE_UNO
#include "extraction/ExtractEmails.h"
#include "sheets/workbook/DeepContent.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ::rtl::OUString;

OUString fromUtf8(const char* s) {
    return ::rtl::OStringToOUString(s, RTL_TEXTENCODING_UTF8);
}

QString toQ(const OUString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

struct LinkCase {
    const char* url;
    std::vector<const char*> addresses;  // what the scanner then finds, in order
};

class MailtoLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(MailtoLinks, EveryRecipientThroughTheScanner) {
    const LinkCase& c = GetParam();
    const OUString text = tsl::uno::linkTextOf(fromUtf8(c.url));
    tsl::renewSeenAddresses();
    const QStringList found = tsl::ExtractEmailToArray(toQ(text));
    tsl::renewSeenAddresses();
    QStringList expected;
    for (const char* a : c.addresses) {
        expected.append(QString::fromUtf8(a));
    }
    EXPECT_EQ(found, expected) << c.url << " gave " << toQ(text).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MailtoLinks,
    ::testing::Values(
        LinkCase{"mailto:a@x.org", {"a@x.org"}}, LinkCase{"MAILTO:a@x.org", {"a@x.org"}},
        LinkCase{"mailto:a@x.org?cc=b@y.org&bcc=c@z.org", {"a@x.org", "b@y.org", "c@z.org"}},
        LinkCase{"mailto:a@x.org,b@y.org", {"a@x.org", "b@y.org"}},
        // Field names in any case; to as a field; several addresses in one field.
        LinkCase{"mailto:?To=a@x.org&CC=b@y.org%2Cc@z.org&Bcc=d@w.org",
                 {"a@x.org", "b@y.org", "c@z.org", "d@w.org"}},
        // Percent-decoded, names too; UTF-8 in the escapes.
        LinkCase{"mailto:d%65v@x.org?%63c=%62@y.org", {"dev@x.org", "b@y.org"}},
        // The subject, the body and other fields are no recipients.
        LinkCase{"mailto:a@x.org?subject=from%20s@y.org&body=b@y.org&in-reply-to=%3Cm@y.org%3E",
                 {"a@x.org"}},
        LinkCase{"mailto:a@x.org?subject=hi&cc=b@y.org&body=c@z.org", {"a@x.org", "b@y.org"}},
        // An escaped ampersand stays inside its field; a field without "=" is passed over.
        LinkCase{"mailto:a@x.org?cc=b@y.org%26c@z.org&bcc&to=d@w.org",
                 {"a@x.org", "b@y.org", "c@z.org", "d@w.org"}},
        // Repeated recipients once; an empty path.
        LinkCase{"mailto:a@x.org?cc=A@X.org&cc=e@v.org", {"a@x.org", "e@v.org"}},
        LinkCase{"mailto:?subject=s@y.org", {}},
        // Not a mailto: link: the whole target, as it is.
        LinkCase{"https://example.com/form?contact=web@example.com&cc=no@x.org",
                 {"web@example.com", "no@x.org"}}));

TEST(LinkText, AnEscapeThatIsNoUtf8LeavesThePartAsItWas) {
    EXPECT_EQ(toQ(tsl::uno::linkTextOf(fromUtf8("mailto:a%FF@x.org?cc=b@y.org"))),
              QStringLiteral("a%FF@x.org b@y.org"));
}

}  // namespace
#endif
