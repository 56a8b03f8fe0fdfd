#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/uno/UnoSession.h"

#include <memory>

namespace tsl::uno {

// The service manager of a live connection.
std::unique_ptr<ServiceManager> makeServiceManager(std::shared_ptr<Session> session);

// Cell by cell through getCellByPosition + getString (for measurements only).
void readCellByCell(Sheet& sheet, int32_t lastRow, int16_t lastColumn, std::vector<QString>& out);

// Throws SuiteError when there is no file to load at path.
void requireFile(const QString& path);

// The file URL of a local path as the suite's own conversion makes it (percent-encoded).
QString fileUrlOf(const QString& path);

}  // namespace tsl::uno
