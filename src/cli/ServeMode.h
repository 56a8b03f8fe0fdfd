#pragma once

#include "cli/Interruption.h"

#include <QString>

namespace tsl::cli {

// --serve: this user's service, until unused for ServiceIdleSeconds or ended by a signal.
// kOk when it ended unused (or by the signal, whose status the caller gives), kSuiteMissing
// when no suite could be started, kUsage when it could not listen.
int runServeMode(Interruption& interruption);

// What this build says in the service's handshake.
QString serviceIdentity();

}  // namespace tsl::cli
