#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/bridge/UnoSession.h"
#include "sheets/process/StagedFile.h"

#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <memory>

namespace tsl::uno {

// The service manager of a live connection.
std::unique_ptr<ServiceManager> makeServiceManager(std::shared_ptr<Session> session);

// The suite's own object behind a sheet of a live connection, and the connection's session
// (for measurements that call it directly). Throws SuiteError for any other sheet.
struct RemoteSheet {
    std::shared_ptr<Session> session;
    css::uno::Reference<css::sheet::XSpreadsheet> sheet;
};
RemoteSheet remoteSheetOf(Sheet& sheet);

// What the suite is given to load for the user's file at path: a copy inside its profile
// (which is all it may read) when the session stages files, and the URL to load. The copy
// goes with the last holder. Throws SuiteError when there is no file to load at path or it
// cannot be copied within the file's time bound, ReadStopped when the waits for files are
// called off (see callOffUserFileWaits).
struct SuiteInput {
    std::shared_ptr<StagedFile> staged;
    OUString url;
};
SuiteInput suiteInputFor(const Session& session, const QString& path);

// The file URL of a local path, made from its bytes (percent-encoded).
QString fileUrlOf(const QString& path);

}  // namespace tsl::uno
