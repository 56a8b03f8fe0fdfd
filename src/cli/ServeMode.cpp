/*
 * Fills a service::ServeSetup from this build's identity, the per-user socket path, the idle
 * setting and the interruption, then hands it to service::serve. How serving ended is mapped onto
 * the tool's exit statuses.
 */
#include "cli/ServeMode.h"

#include "cli/io/Messages.h"
#include "cli/options/CliOptions.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "service/ServiceIdentity.h"
#include "service/ServicePlace.h"
#include "service/ServiceServer.h"
#include "sheets/SuiteModule.h"
#include "sheets/process/OwnFolder.h"

namespace tsl::cli {

QString serviceIdentity() {
    return service::programIdentity(versionText().trimmed());
}

int runServeMode(Interruption& interruption) {
    service::ServeSetup setup;
    setup.socketPath = service::serviceSocketPath();
    setup.identity = serviceIdentity();
    // The pool is built by a lambda, so serve decides when to build it. The suite count is read
    // from the settings at that point, not here.
    setup.makePool = [] { return createModuleSuitePool(suiteCountSetting()); };
    setup.idle = settings::readSeconds(QString::fromLatin1(settings::kServiceIdleSeconds),
                                       settings::kServiceIdleDefault);
    setup.stop = &interruption.flag();
    setup.wakeFd = interruption.wakeFd();
    setup.say = [](const QString& text) { complain(text); };
    setup.startNotice = &tsl::runFolderNotice;
    // An idle end and a signalled stop both give kOk; the caller turns a signal into its own
    // status. NoSocket leaves the switch and reaches kUsage. So does any ServeEnd value the switch
    // does not name.
    switch (service::serve(setup)) {
        case service::ServeEnd::Idle:
        case service::ServeEnd::Stopped:
            return kOk;
        case service::ServeEnd::NoSuite:
            return kSuiteMissing;
        case service::ServeEnd::NoSocket:
            break;
    }
    return kUsage;
}

}  // namespace tsl::cli
