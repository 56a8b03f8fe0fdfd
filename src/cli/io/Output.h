#pragma once

#include "results/RecordWriter.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Standard output written straight to its file descriptor, so that every record leaves at
// once (nothing found is lost when we are stopped) and every failure is seen.
namespace tsl::cli {

class Output final : public RecordSink {
public:
    explicit Output(int fd) : fd_(fd) {}

    // Writes all of bytes, or fails; after a failure nothing more is written.
    bool write(const QByteArray& bytes) override;
    // Closes the descriptor, which is where some file systems report a failed write.
    bool close();

    bool failed() const { return !error_.isEmpty(); }
    // Why the output failed ("No space left on device"), empty while it has not.
    const QString& error() const { return error_; }
    // The reader of a pipe went away: the end a filter takes quietly.
    bool readerGone() const { return readerGone_; }
    // Called before each write, e.g. to clear a progress line on the same terminal.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }

    // True when fd is an open descriptor.
    static bool isOpen(int fd);

private:
    void fail(int err);

    int fd_;
    QString error_;
    bool readerGone_ = false;
    std::function<void()> beforeWrite_;
};

}  // namespace tsl::cli
