#pragma once

#include "sheets/OfficeSuite.h"

#include <QString>

#include <vector>

namespace tsl::test {

struct SheetContent {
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
        content.endRow = sheet->GetEndRow();
        content.endColumn = sheet->GetEndColumn();
        sheet->readBlock(0, content.endRow, content.endColumn, content.cells);
        sheets.push_back(std::move(content));
    }
    document->close();
    return sheets;
}

}  // namespace tsl::test
