#pragma once

#include "extraction/ExtractEmails.h"

#include <QStringList>

namespace tsl::test {

// What a run that reads the fixtures small.ods and then book.xlsx must give: their cell texts
// holding "@", in reading order, through the scanner in a run of its own.
inline QStringList smallThenXlsxAddresses() {
    renewSeenAddresses();
    QStringList expected;
    for (const char* text : {"Ann@Example.com", "Last@Corner.example", "d10@sparse.example",
                             "first@one.example\nsecond@two.example", "made@formula.example",
                             "ann@example.com; Bob@Example.org"}) {
        expected += ExtractEmailToArray(QString::fromUtf8(text));
    }
    renewSeenAddresses();
    return expected;
}

}  // namespace tsl::test
