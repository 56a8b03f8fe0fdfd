#include "sheets/IsInstalled.h"

#include "common/ErrorReport.h"

namespace tsl {

bool CheckOfficeSuite(OfficeSuite& suite) noexcept {
    // Never reports: any failure just means the suite cannot be reached.
    try {
        auto manager = suite.connect();
        return manager != nullptr;
    } catch (...) {
        return false;
    }
}

QString officeSuiteStartupProblem(OfficeSuite& suite) noexcept {
    try {
        try {
            if (suite.connect()) {
                return QString();
            }
        } catch (const SuiteFolderError& e) {
            return QString::fromStdString(e.what()) +
                   QStringLiteral(
                       "\r\n\r\nLibreOffice is started with a private profile kept "
                       "there; without it LibreOffice cannot be used.");
        } catch (...) {
        }
        return officeSuiteMissingMessage();
    } catch (...) {
        return QStringLiteral("LibreOffice cannot be started.");
    }
}

QString officeSuiteMissingMessage() {
    return QStringLiteral(
               "Error -214878392\r\n\r\n"
               "LibreOffice is required to run this software. It is not installed on this "
               "computer.\r\n\r\n"
               "Please email a screenshot of this error message to ") +
           supportAddress() + QStringLiteral(" if you have any questions.");
}

}  // namespace tsl
