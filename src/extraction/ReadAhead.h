#pragma once

#include "sheets/ReadSink.h"
#include "sheets/SuitePool.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reading the run's files ahead of it, on every suite of the pool at once.
namespace tsl {

inline constexpr int kFilesAheadPerSuite = 32;

struct ReadAheadLimits {
    // Files read or being read past the one the run is on; 0: kFilesAheadPerSuite for each
    // suite.
    int filesAhead = 0;
    // Text held in all beyond which the readers of the files past the one the run is on wait,
    int64_t bytesAhead = int64_t{32} << 20;
    // and held of the one it is on beyond which its reader waits. So no more than the two and
    // a block per reader is ever held.
    int64_t bytesCurrent = int64_t{8} << 20;
};

// Each suite of the pool reads one file at a time on a thread of its own, taking the files in
// list order; what a file gives is kept, in order, until the run takes it on its own thread.
// So the run sees each file exactly as if it had read it itself, while the next ones are read.
class ReadAhead {
public:
    // Called on the run's thread, for file i (from 1), when the reading may start on it; what it
    // throws is what path(i) throws.
    using PathAt = std::function<QString(int i)>;
    // Called while the run waits; may throw to leave (the program is ending).
    using WhileWaiting = std::function<void()>;
    // How often the run lets events through while it waits for the suites.
    static constexpr std::chrono::milliseconds kWaitSlice{10};

    // deep: the files are read with what is off their cell texts too. leaveLastOpen: the
    // documents of the last files stay open (the suites are ended right after the run); known
    // before any reading starts, since a reader may be done with the last file at once.
    ReadAhead(SuitePool& pool, int fileCount, PathAt pathAt, ReadAheadLimits limits = {},
              bool deep = false, bool leaveLastOpen = false);
    // Stops reading and waits for the reading threads (an abort of the pool makes a
    // call in progress end at once).
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The path of file i, the file the run is on (files are taken in order, from 1).
    const QString& path(int i);
    // Hands over to sink what reading file i gave, as OfficeSuite::readFile would, waiting
    // for it as needed, and then throws what the reading threw. whileWaiting runs at most
    // once a slice while the run waits. Throws ReadStopped when sink asks to stop.
    void take(int i, ReadSink& sink, const WhileWaiting& whileWaiting);
    // The run is done with file i (read, failed or never begun): reading moves on.
    void release(int i);

    // When the reading of file i, the file the run is on, began and ended: it may have begun
    // (and ended) well before the run came to it. Empty where it has not.
    struct ReadingTime {
        std::optional<std::chrono::steady_clock::time_point> from;
        std::optional<std::chrono::steady_clock::time_point> to;
    };
    ReadingTime readingTime(int i) const;

    // What was held at most at one time, for tests and measurements.
    struct Peak {
        int filesAhead = 0;  // begun past the file the run was on
        int64_t bytes = 0;   // held in all
    };
    Peak peak() const;

private:
    struct Part;
    struct Slot;
    class Recorder;
    using SlotPtr = std::shared_ptr<Slot>;

    void stop() noexcept;
    void readerLoop(OfficeSuite& suite);
    SlotPtr nextToRead();
    Slot& current(int i);
    void fetchPaths();
    bool mayGoOn(const Slot& slot) const;
    void noteBytes(const SlotPtr& slot, int64_t bytes);

    SuitePool& pool_;
    const int fileCount_;
    PathAt pathAt_;
    ReadAheadLimits limits_;
    const bool deep_;
    const bool leaveLastOpen_;

    mutable std::mutex mutex_;
    std::condition_variable readersWake_;
    std::condition_variable runWakes_;
    std::deque<SlotPtr> window_;  // files head_ .. head_ + size - 1, their paths known
    int head_ = 1;                // the file the run is on
    int nextToRead_ = 1;
    int64_t bytesHeld_ = 0;
    bool stopping_ = false;
    std::atomic<bool> stopFlag_ = false;  // stopping_, for polls without the lock
    Peak peak_;
    std::vector<std::thread> readers_;
};

}  // namespace tsl
