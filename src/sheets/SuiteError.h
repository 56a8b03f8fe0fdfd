#pragma once

#include <QString>

#include <stdexcept>

namespace tsl {

// Any failing call into the suite. A dead connection or a file that cannot be loaded
// shows up as one of these.
class SuiteError : public std::runtime_error {
public:
    explicit SuiteError(const QString& description)
        : std::runtime_error(description.toStdString()) {}
};

}  // namespace tsl
