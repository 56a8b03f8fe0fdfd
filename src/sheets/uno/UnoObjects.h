#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/uno/UnoSession.h"

#include <memory>

namespace tsl::uno {

// The service manager of a live connection.
std::unique_ptr<ServiceManager> makeServiceManager(std::shared_ptr<Session> session);

// The file URL of a local path as the suite's own conversion makes it (percent-encoded).
QString fileUrlOf(const QString& path);

}  // namespace tsl::uno
