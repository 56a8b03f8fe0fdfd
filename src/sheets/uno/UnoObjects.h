#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/StagedFile.h"
#include "sheets/uno/UnoSession.h"

#include <memory>

namespace tsl::uno {

// The service manager of a live connection.
std::unique_ptr<ServiceManager> makeServiceManager(std::shared_ptr<Session> session);

// Cell by cell through getCellByPosition + getString (for measurements only).
void readCellByCell(Sheet& sheet, int32_t lastRow, int16_t lastColumn, std::vector<QString>& out);

// What the suite is given to load for the user's file at path: a copy inside its profile
// (which is all it may read) when the session stages files, and the URL to load. The copy
// goes with the last holder. Throws SuiteError when there is no file to load at path or it
// cannot be copied.
struct SuiteInput {
    std::shared_ptr<StagedFile> staged;
    OUString url;
};
SuiteInput suiteInputFor(const Session& session, const QString& path);

// The file URL of a local path, made from its bytes (percent-encoded).
QString fileUrlOf(const QString& path);

}  // namespace tsl::uno
