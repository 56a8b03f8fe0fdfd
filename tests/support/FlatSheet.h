#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Flat (single-file XML) workbooks made by the tests: the suite reads them like .ods files.
namespace tsl::test {

inline QByteArray flatCell(const QString& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text.toUtf8() +
           "</text:p></table:table-cell>";
}

// rows: <table:table-row> elements of the one sheet, named sheetName.
inline void writeFlatSheet(const QString& path, const QString& sheetName, const QByteArray& rows) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name=")" +
            sheetName.toUtf8() + "\">\n" + rows +
            "</table:table></office:spreadsheet></office:body></office:document>\n");
}

}  // namespace tsl::test
