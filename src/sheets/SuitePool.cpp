/*
 * Holds the suites a run reads with, either borrowed or owned. suites_ is the list used for access
 * and holds every owned suite as well; owned_ only keeps owned suites alive. keepOnly shuts down
 * and drops the suites whose flag is not set, and the destructor shuts down only owned suites.
 */
#include "sheets/SuitePool.h"

#include "common/Settings.h"
#include "sheets/UserFileWork.h"

#include <QThread>

#include <algorithm>

namespace tsl {

int suiteCountSetting() {
    bool ok = false;
    const int set = settings::read(QString::fromLatin1(settings::kSuites)).toInt(&ok);
    // An unset, non-numeric or zero setting gives the processor count, say 8; a setting of 500 is
    // clamped to kMaxSuites.
    const int count = ok && set >= 1 ? set : QThread::idealThreadCount();
    return std::clamp(count, 1, kMaxSuites);
}

SuitePool::SuitePool(OfficeSuite& suite) : suites_{&suite} {}

SuitePool::SuitePool(std::vector<OfficeSuite*> suites) : suites_(std::move(suites)) {}

SuitePool::SuitePool(std::vector<std::unique_ptr<OfficeSuite>> suites) : owned_(std::move(suites)) {
    for (const auto& s : owned_) {
        suites_.push_back(s.get());
    }
}

std::unique_ptr<SuitePool> poolOf(int count, std::unique_ptr<OfficeSuite> (*make)()) {
    std::vector<std::unique_ptr<OfficeSuite>> suites;
    for (int k = 0; k < std::max(count, 1); ++k) {
        suites.push_back(make());
    }
    return std::make_unique<SuitePool>(std::move(suites));
}

SuitePool::~SuitePool() {
    for (const auto& s : owned_) {
        // Exceptions are swallowed so that one failing suite does not keep the others from being
        // shut down.
        try {
            s->shutdown();
        } catch (...) {
        }
    }
}

void SuitePool::keepOnly(const std::vector<bool>& keep) {
    std::vector<OfficeSuite*> kept;
    for (size_t k = 0; k < suites_.size(); ++k) {
        // A flag list shorter than the pool drops every suite past its end.
        if (k < keep.size() && keep[k]) {
            kept.push_back(suites_[k]);
            continue;
        }
        try {
            suites_[k]->shutdown();
        } catch (...) {
        }
        // A borrowed suite is only shut down; an owned one is also destroyed here.
        const auto own = std::find_if(owned_.begin(), owned_.end(),
                                      [&](const auto& s) { return s.get() == suites_[k]; });
        if (own != owned_.end()) {
            owned_.erase(own);
        }
    }
    suites_ = std::move(kept);
}

void SuitePool::abort() noexcept {
    for (OfficeSuite* s : suites_) {
        s->abort();
    }
    // A reader waiting for a file system that does not answer goes too.
    callOffUserFileWaits();
}

void SuitePool::shutdown() noexcept {
    for (OfficeSuite* s : suites_) {
        try {
            s->shutdown();
        } catch (...) {
        }
    }
}

}  // namespace tsl
