#pragma once

#include <QByteArray>
#include <QString>

// Reading all of a file or of standard input, given up at once when we are interrupted.
namespace tsl::cli {

struct InputText {
    QByteArray bytes;
    QString error;         // why it could not be read; empty when it was
    bool stopped = false;  // the wake descriptor fired first
};

// Reads fd to its end. wakeFd (or -1): when it becomes readable the read stops.
InputText readAllFrom(int fd, int wakeFd);
// "-" is standard input; anything else is opened as a file.
InputText readInput(const QString& name, int wakeFd);

}  // namespace tsl::cli
