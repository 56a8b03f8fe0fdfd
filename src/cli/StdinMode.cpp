#include "cli/StdinMode.h"

#include "cli/Output.h"
#include "extraction/ExtractEmails.h"

#include <QByteArray>

#include <cstdio>

namespace tsl::cli {

namespace {

QByteArray readAll(std::FILE* in) {
    QByteArray data;
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        data.append(buffer, static_cast<qsizetype>(got));
    }
    return data;
}

}  // namespace

int runStdinMode(const CliOptions& options) {
    const QString text = QString::fromUtf8(readAll(stdin));
    renewSeenAddresses();
    const QStringList found = ExtractEmailToArray(text);
    renewSeenAddresses();
    printResults(found, options.comma, stdout);
    return kOk;
}

}  // namespace tsl::cli
