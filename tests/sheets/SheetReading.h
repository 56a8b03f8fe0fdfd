/*
 * Test helpers for reading workbooks through the suite. readWorkbook connects, opens the path
 * hidden, and for each sheet in order collects its name, end row, end column and cells before
 * closing the document. ReadRecord is the sink handed to OfficeSuite::readFile: sheetStarted must
 * come before that sheet's cellsRead calls, because each cell is filed under the last sheet
 * started.
 */
#pragma once

#include "sheets/OfficeSuite.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace tsl::test {

struct SheetContent {
    QString name;
    int32_t endRow = -1;
    int16_t endColumn = -1;
    std::vector<QString> cells;  // row by row
};

// Every sheet of one workbook through the suite seam, as the run reads it.
inline std::vector<SheetContent> readWorkbook(OfficeSuite& suite, const QString& path) {
    auto manager = suite.connect();
    auto desktop = manager->createDesktop();
    auto document = desktop->openHidden(path);
    std::vector<SheetContent> sheets;
    const int32_t count = document->sheetCount();
    for (int32_t s = 0; s < count; ++s) {
        auto sheet = document->sheet(s);
        SheetContent content;
        content.name = sheet->name();
        content.endRow = sheet->GetEndRow();
        content.endColumn = sheet->GetEndColumn();
        // Reads from row 0 through endRow and columns up to endColumn into cells.
        sheet->readBlock(0, content.endRow, content.endColumn, content.cells);
        sheets.push_back(std::move(content));
    }
    document->close();
    return sheets;
}

}  // namespace tsl::test

namespace tsl::test {

// What OfficeSuite::readFile hands over for one workbook.
struct ReadRecord : ReadSink {
    struct Cell {
        int32_t sheet;
        int32_t row;
        int32_t column;
        QString text;
        Place place = Place::Cell;
        bool operator==(const Cell&) const = default;
    };
    QStringList sheetNames;
    std::vector<Cell> cells;
    int64_t cellCount = 0;
    bool deep = false;  // asks for links, notes, shapes, headers and footers too

    bool wantsDeepContent() override { return deep; }

    void sheetStarted(int32_t index, const QString& name) override {
        // Indices must arrive as 0, 1, 2 without gaps; a skipped or repeated sheet fails here.
        EXPECT_EQ(index, sheetNames.size());
        sheetNames.append(name);
    }
    void cellsRead(std::vector<CellText>& found, int64_t count) override {
        // Adds the count reported by the reader, which need not equal found.size().
        cellCount += count;
        for (CellText& c : found) {
            // After sheetStarted(0) and sheetStarted(1), cells go to sheet 1. Before any sheet has
            // started, the sheet is -1. The text is moved out of found.
            cells.push_back(Cell{static_cast<int32_t>(sheetNames.size() - 1), c.row, c.column,
                                 std::move(c.text), c.place});
        }
    }
};

}  // namespace tsl::test
