#pragma once

#include <vector>

#include <linux/filter.h>

namespace tsl {

// Keeps a suite off the network: it may make local (AF_UNIX) sockets only, which is all its
// UNO pipe needs. A workbook's linked images, objects and functions then reach nobody.
// Built in the parent; applied in the child between fork and exec.
class SuiteNetworkFilter {
public:
    // Compiles the seccomp program. Throws SuiteError when it cannot.
    SuiteNetworkFilter();

    // In the child: async-signal-safe. Installs the filter (the network namespace it also runs
    // in is SuiteNamespaces'). Returns false when the filter could not be installed.
    bool applyInChild() const noexcept;

private:
    std::vector<sock_filter> program_;
};

}  // namespace tsl
