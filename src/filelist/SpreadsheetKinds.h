#pragma once

#include <QStringList>

#include <array>

// The kinds of file the suite opens as a spreadsheet, by extension (lower case). The
// command-line tool takes these from a folder when no extension is named; a new kind is one
// more entry here.
namespace tsl {

inline constexpr std::array kSpreadsheetExtensions = {
    "ods",  "ots",  "fods",  "sxc",  "stc",   // OpenDocument and its forerunner
    "xlsx", "xlsm", "xltx",  "xltm", "xlsb",  // Office Open XML
    "xls",  "xlt",                            // Excel 97-2003
    "csv",  "tsv",  "slk",   "dif",           // text and exchange formats
    "htm",  "html", "xhtml", "dbf",           // web tables and dBase, through the suite's import
};

inline QStringList spreadsheetExtensions() {
    QStringList list;
    for (const char* ext : kSpreadsheetExtensions) {
        list.append(QString::fromLatin1(ext));
    }
    return list;
}

}  // namespace tsl
