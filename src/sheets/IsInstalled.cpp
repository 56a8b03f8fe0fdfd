/*
 * Checks whether an office suite can be started and answers, for one suite or for every suite of a
 * pool started side by side, and turns each kind of failure into text for the user. The pool check
 * drops the suites that did not answer. The message for a missing suite is built here too, with a
 * shorter form for a terminal.
 */
#include "sheets/IsInstalled.h"

#include "common/ErrorReport.h"
#include "common/Resources.h"
#include "sheets/SuiteLimits.h"

#include <algorithm>
#include <thread>
#include <vector>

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
        // The inner try sorts connect failures into messages; the outer catch covers anything
        // thrown while building those messages, so the noexcept promise holds.
        try {
            if (suite.connect()) {
                return QString();
            }
        } catch (const SuiteFolderError& e) {
            return QString::fromStdString(e.what()) +
                   QStringLiteral(
                       "\r\n\r\nLibreOffice is started with a private profile kept "
                       "there; without it LibreOffice cannot be used.");
        } catch (const SuiteNotFoundError&) {
            return officeSuiteMissingMessage();
        } catch (const SuiteError& e) {
            // Installed, but it did not start or answer: say what happened, not "missing".
            return QStringLiteral("LibreOffice is installed but cannot be used.\r\n\r\n") +
                   QString::fromStdString(e.what());
        } catch (...) {
            // An unknown failure is described as running out of resources only when
            // outOfResourcesInFlight says so; otherwise it falls through to the missing-suite
            // message.
            if (outOfResourcesInFlight(true)) {
                return describeOutOfResources();
            }
        }
        return officeSuiteMissingMessage();
    } catch (...) {
        return QStringLiteral("LibreOffice cannot be started.");
    }
}

QString officeSuitesStartupProblem(SuitePool& pool) noexcept {
    try {
        // When the pool breaks the suite limits, the check ends before any suite is started.
        if (QString limits = suiteLimitsProblem(pool.size()); !limits.isEmpty()) {
            return limits;
        }
        // Started side by side: each start takes a while, mostly waiting.
        std::vector<QString> problems(static_cast<size_t>(pool.size()));
        std::vector<std::jthread> others;  // joined however this ends
        // Suite 0 is started on this thread and suites 1 onward each on their own thread; each
        // writes only its own slot of problems, so no lock is needed.
        for (int k = 1; k < pool.size(); ++k) {
            others.emplace_back([&pool, &problems, k] {
                problems[static_cast<size_t>(k)] = officeSuiteStartupProblem(pool.at(k));
            });
        }
        if (pool.size() > 0) {
            problems[0] = officeSuiteStartupProblem(pool.at(0));
        }
        for (std::jthread& t : others) {
            t.join();
        }
        std::vector<bool> answered;
        for (const QString& problem : problems) {
            answered.push_back(problem.isEmpty());
        }
        // Example: problems {"x", "", "y"} give answered {false, true, false}, so one suite
        // answered and keepOnly drops suites 0 and 2. If none answered, the first suite's reason
        // is returned, and an empty pool gives the missing-suite message.
        if (std::find(answered.begin(), answered.end(), true) == answered.end()) {
            return problems.empty() ? officeSuiteMissingMessage() : problems.front();
        }
        pool.keepOnly(answered);
        return QString();
    } catch (...) {
        // A thread for a start that could not be made.
        return outOfResourcesInFlight(true) ? describeOutOfResources()
                                            : officeSuiteMissingMessage();
    }
}

bool CheckOfficeSuites(SuitePool& pool) noexcept {
    return officeSuitesStartupProblem(pool).isEmpty();
}

QString officeSuiteMissingReason() {
    return QStringLiteral(
        "LibreOffice is required to run this software. It is not installed on this computer.");
}

QString officeSuiteMissingMessage() {
    return QStringLiteral("Error -214878392\r\n\r\n") + officeSuiteMissingReason() +
           QStringLiteral("\r\n\r\nPlease email a screenshot of this error message to ") +
           supportAddress() + QStringLiteral(" if you have any questions.");
}

}  // namespace tsl
