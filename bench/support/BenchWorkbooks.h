#pragma once

// Workbooks made at bench time: flat ODF text written here and turned into .ods by the
// suite's own converter, in a profile of the benchmark's own.
#include "sheets/process/SuiteLocator.h"
#include "sheets/process/SuiteProfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tsl::bench {

inline int runShell(const QString& command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    return p.exitCode();
}

inline QString quoted(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

inline QString cellXml(const QString& text) {
    return QStringLiteral(
               "<table:table-cell office:value-type=\"string\"><text:p>%1</text:p>"
               "</table:table-cell>")
        .arg(text);
}

inline QString numberCellXml(int n) {
    return QStringLiteral(
               "<table:table-cell office:value-type=\"float\" "
               "office:value=\"%1\"><text:p>%1</text:p></table:table-cell>")
        .arg(n);
}

// Rows of a typical contact sheet: a tenth of the cells hold an address (distinct for each
// salt), a tenth numbers, the rest words.
inline QString mixedRows(int count, int columns, int salt) {
    QString body;
    body.reserve(count * columns * 80);
    for (int r = 0; r < count; ++r) {
        body += QStringLiteral("<table:table-row>");
        for (int c = 0; c < columns; ++c) {
            const int n = r * columns + c;
            if (n % 10 == 3) {
                body += cellXml(QStringLiteral("Contact user%1.%2@host%3.example")
                                    .arg(n)
                                    .arg(salt)
                                    .arg(n % 97));
            } else if (n % 10 == 6) {
                body += numberCellXml(n);
            } else {
                body += cellXml(QStringLiteral("some words %1 and more").arg(n));
            }
        }
        body += QStringLiteral("</table:table-row>\n");
    }
    return body;
}

// A one-sheet flat document around the rows (each a <table:table-row> element).
inline QByteArray fodsDocument(const QString& sheetName, const QString& rows) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
               "<office:body><office:spreadsheet><table:table table:name=\"%1\">\n%2"
               "</table:table></office:spreadsheet></office:body></office:document>\n")
        .arg(sheetName, rows)
        .toUtf8();
}

// As a user's everyday profile has it: without this mark every start of the suite
// repeats its first-start self-tests, which would make a comparison unfair to it.
inline void markVersionSeen(const QString& profile) {
    QFile xcu(profile + QStringLiteral("/user/registrymodifications.xcu"));
    if (!xcu.open(QIODevice::ReadOnly)) {
        return;
    }
    QByteArray xml = xcu.readAll();
    xcu.close();
    if (xml.contains("ooSetupLastVersion")) {
        return;
    }
    const QByteArray version =
        SuiteProfile::installedVersion(QFileInfo(locateSuiteBinary()).absolutePath());
    xml.replace("</oor:items>",
                "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>" +
                    version + "</value></prop></item>\n</oor:items>");
    if (xcu.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        xcu.write(xml);
    }
}

// Converts the flat sources into .ods files in outDir, with the suite's profile at
// profileDir (made on first use).
inline int convertToOds(const QString& profileDir, const QString& outDir,
                        const QStringList& sources) {
    QStringList args;
    for (const QString& s : sources) {
        args << quoted(s);
    }
    const int status =
        runShell(QStringLiteral("soffice -env:UserInstallation=file://%1 --headless --norestore "
                                "--convert-to ods --outdir %2 %3")
                     .arg(profileDir, quoted(outDir), args.join(QLatin1Char(' '))));
    markVersionSeen(profileDir);
    return status;
}

}  // namespace tsl::bench
