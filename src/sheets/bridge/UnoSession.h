#pragma once

#include "sheets/OfficeSuite.h"
#include "sheets/bridge/UnoText.h"
#include "sheets/process/Watchdog.h"
#include "sheets/workbook/ModelLoading.h"

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <sys/types.h>

namespace tsl::uno {

// A message of the suite's as users see it: without where in its own sources it arose.
QString suiteMessageText(const OUString& message);

// One live connection to one suite process. Every object handed out from it shares it;
// once the connection is found dead, all of them fail with SuiteError.
class Session {
public:
    // What a session works within: the hang bound of one call, the memory the suite may use
    // (its watchdog probes it), and the folder where workbooks are handed to the suite.
    struct Limits {
        std::chrono::milliseconds callBound;
        int64_t memoryLimitMB = 0;
        QString stagingFolder;
    };

    Session(css::uno::Reference<css::uno::XComponentContext> remote,
            css::uno::Reference<css::lang::XMultiComponentFactory> serviceManager,
            pid_t processGroup, std::shared_ptr<Watchdog> watchdog, Limits limits)
        : remote_(std::move(remote)),
          serviceManager_(std::move(serviceManager)),
          processGroup_(processGroup),
          watchdog_(std::move(watchdog)),
          limits_(std::move(limits)) {}

    const css::uno::Reference<css::uno::XComponentContext>& remote() const { return remote_; }
    // The connection's service manager, taken once when it was made.
    const css::uno::Reference<css::lang::XMultiComponentFactory>& serviceManager() const {
        return serviceManager_;
    }
    const QString& stagingFolder() const { return limits_.stagingFolder; }
    const Limits& limits() const { return limits_; }
    // Type detection and model loading over this connection, made on first use.
    ModelLoader& loader() {
        if (!loader_) {
            loader_ = std::make_unique<ModelLoader>(remote_);
        }
        return *loader_;
    }
    bool dead() const { return dead_; }
    void markDead() { dead_ = true; }

    // Runs one call into the suite under the hang bound; every failure comes out as
    // SuiteError. A call that outlives the bound has the suite killed so that it returns.
    template <class F>
    auto call(F&& f) -> decltype(f()) {
        if (dead_) {
            throw SuiteError(QStringLiteral("The connection to the office suite was lost."));
        }
        Armed armed(*this);
        try {
            return f();
        } catch (const css::lang::DisposedException& e) {
            markDead();
            throw SuiteError(failureText(armed.tripped(), e.Message, true));
        } catch (const css::uno::Exception& e) {
            const Watchdog::Trip tripped = armed.tripped();
            if (tripped != Watchdog::Trip::None) {
                markDead();
            }
            throw SuiteError(failureText(tripped, e.Message, false));
        }
    }

private:
    class Armed {
    public:
        explicit Armed(Session& s) : s_(s) {
            const pid_t group = s.processGroup_;
            s.watchdog_->arm(s.limits_.callBound, [group] { killGroup(group); });
        }
        ~Armed() { tripped(); }
        Watchdog::Trip tripped() {
            if (!done_) {
                tripped_ = s_.watchdog_->disarm();
                done_ = true;
            }
            return tripped_;
        }

    private:
        Session& s_;
        bool done_ = false;
        Watchdog::Trip tripped_ = Watchdog::Trip::None;
    };

    static void killGroup(pid_t group) noexcept;
    QString failureText(Watchdog::Trip tripped, const OUString& message, bool disposed) const;

    css::uno::Reference<css::uno::XComponentContext> remote_;
    css::uno::Reference<css::lang::XMultiComponentFactory> serviceManager_;
    pid_t processGroup_;
    std::shared_ptr<Watchdog> watchdog_;
    Limits limits_;
    std::atomic<bool> dead_ = false;
    std::unique_ptr<ModelLoader> loader_;
};

}  // namespace tsl::uno
