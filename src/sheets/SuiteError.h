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

// No suite is installed (or none where the settings point).
class SuiteNotFoundError : public SuiteError {
public:
    using SuiteError::SuiteError;
};

// What a file that the suite cannot load is called.
inline QString damagedFileText() {
    return QStringLiteral("The file is damaged or is not a spreadsheet that LibreOffice can read.");
}

// A folder of our own that the suite needs (its private profile lives there) cannot be made
// or written: the suite is there, we cannot start it.
class SuiteFolderError : public SuiteError {
public:
    SuiteFolderError(const QString& folder, const QString& reason)
        : SuiteError(QStringLiteral("The folder %1 cannot be written (%2).").arg(folder, reason)),
          folder_(folder) {}
    // With a message of its own that names folder.
    struct WholeMessage {};
    SuiteFolderError(const QString& folder, const QString& message, WholeMessage)
        : SuiteError(message), folder_(folder) {}
    const QString& folder() const { return folder_; }

private:
    QString folder_;
};

}  // namespace tsl
