#pragma once

#include <functional>

// Suite processes are started from one long-lived thread only. The parent-death signal that
// takes a suite down with us follows the thread that forked it, not the process: a suite
// forked from a reading thread would be killed as soon as that thread ends.
namespace tsl {

// Runs job on the spawner thread (started on first use, alive until the program ends) and
// waits for it; whatever job throws is thrown here. Callable from any thread.
void onSpawnerThread(const std::function<void()>& job);

}  // namespace tsl
