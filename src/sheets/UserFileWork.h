#pragma once

#include "sheets/ReadSink.h"
#include "sheets/SuiteError.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work on a user's file (opening it, copying it) may block in the kernel for as long as the
// file system pleases: a network mount whose server is gone answers no read, and no signal
// ends that wait. So it runs on a thread of its own, which the reader waits for only until the
// file's deadline, or until the waits are called off (a run that stops, a program that ends):
// the reader goes on, and the work, told that no one waits for it any more, finishes alone and
// undoes what it made.
namespace tsl {

// Polled by the work: true once no one waits for it any more.
using GivenUp = std::function<bool()>;

// Calls off every wait begun before (they throw ReadStopped, their work is given up); waits
// begun afterwards are not affected. Safe from any thread.
void callOffUserFileWaits() noexcept;

namespace detail {

struct UserFileWorkState {
    bool done = false;  // under the waits' lock
    std::atomic<bool> givenUp = false;
    std::exception_ptr error;
};

enum class Waited { Done, Overdue, CalledOff };

// Runs body on a detached thread (on this one when no thread can be made).
void runDetached(std::function<void()> body);
// Marks the work done unless it was given up, storing its outcome first; false when given up.
bool finishUserFileWork(UserFileWorkState& state, const std::function<void()>& store);
// Waits for the work until deadline or a call-off; gives it up unless it was done.
Waited waitForUserFileWork(UserFileWorkState& state,
                           std::chrono::steady_clock::time_point deadline);

}  // namespace detail

// Runs work(givenUp) on a thread of its own and returns what it returns, or throws what it
// throws. Throws SuiteError(overdue) when deadline comes first and ReadStopped when the waits
// are called off; a result the work hands over after that is destroyed on its thread.
template <class T>
T runUserFileWork(std::chrono::steady_clock::time_point deadline, const QString& overdue,
                  std::function<T(const GivenUp&)> work) {
    struct State : detail::UserFileWorkState {
        std::optional<T> result;
    };
    const auto state = std::make_shared<State>();
    detail::runDetached([state, work = std::move(work)] {
        std::optional<T> result;
        std::exception_ptr error;
        const GivenUp givenUp = [state] { return state->givenUp.load(); };
        try {
            result.emplace(work(givenUp));
        } catch (...) {
            error = std::current_exception();
        }
        detail::finishUserFileWork(*state, [&] {
            state->result = std::move(result);
            state->error = std::move(error);
        });
    });
    switch (detail::waitForUserFileWork(*state, deadline)) {
        case detail::Waited::Done:
            break;
        case detail::Waited::Overdue:
            throw SuiteError(overdue);
        case detail::Waited::CalledOff:
            throw ReadStopped{};
    }
    // The exception leaves the shared state: the work's thread may drop the state last, and
    // the exception's own count is not one the thread checkers see.
    if (std::exception_ptr error = std::exchange(state->error, nullptr)) {
        std::rethrow_exception(error);
    }
    return std::move(*state->result);
}

}  // namespace tsl
