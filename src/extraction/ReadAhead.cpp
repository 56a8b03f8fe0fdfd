#include "extraction/ReadAhead.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>

namespace tsl {

namespace {

// What a held part costs beyond its texts: the part, its vector, string headers.
constexpr int64_t kPartOverhead = 128;
constexpr int64_t kCellOverhead = int64_t{sizeof(CellText)} + 32;

int64_t bytesOf(const std::vector<CellText>& cells) {
    int64_t bytes = kPartOverhead;
    for (const CellText& c : cells) {
        bytes += kCellOverhead + c.text.size() * int64_t{sizeof(QChar)};
    }
    return bytes;
}

}  // namespace

// One step of what reading a file gave: a sheet begun, or the next stretch of its cells.
struct ReadAhead::Part {
    bool sheet = false;
    int32_t sheetIndex = 0;
    QString sheetName;
    std::vector<CellText> cells;
    int64_t cellCount = 0;
    int64_t bytes = 0;
};

// One file of the list: its path and, once read (or while), what reading it gave.
struct ReadAhead::Slot {
    int index = 0;
    QString path;
    std::exception_ptr pathError;
    std::deque<Part> parts;
    int64_t bytes = 0;
    bool done = false;
    std::exception_ptr error;             // what reading threw, other than ReadStopped
    std::atomic<bool> cancelled = false;  // the run is done with it
    ReadingTime time;                     // under the mutex
};

// Keeps what the suite hands over for one file, on the reading thread, and holds that thread
// while too much is kept.
class ReadAhead::Recorder final : public ReadSink {
public:
    Recorder(ReadAhead& owner, SlotPtr slot) : owner_(owner), slot_(std::move(slot)) {}

    void sheetStarted(int32_t index, const QString& name) override {
        Part part;
        part.sheet = true;
        part.sheetIndex = index;
        part.sheetName = name;
        part.bytes = kPartOverhead + name.size() * int64_t{sizeof(QChar)};
        keep(std::move(part));
    }

    void cellsRead(std::vector<CellText>& cells, int64_t cellCount) override {
        Part part;
        part.bytes = bytesOf(cells);
        part.cells = std::move(cells);
        part.cellCount = cellCount;
        keep(std::move(part));
    }

    bool stopRequested() override { return owner_.stopFlag_ || slot_->cancelled; }
    bool wantsDeepContent() override { return owner_.deep_; }

    bool closeWhenDone() override {
        std::lock_guard lock(owner_.mutex_);
        return !(owner_.leaveLastOpen_ && owner_.nextToRead_ > owner_.fileCount_);
    }

private:
    void keep(Part&& part) {
        std::unique_lock lock(owner_.mutex_);
        if (owner_.stopping_ || slot_->cancelled) {
            throw ReadStopped{};
        }
        slot_->bytes += part.bytes;
        owner_.bytesHeld_ += part.bytes;
        owner_.peak_.bytes = std::max(owner_.peak_.bytes, owner_.bytesHeld_);
        slot_->parts.push_back(std::move(part));
        owner_.runWakes_.notify_all();
        owner_.readersWake_.wait(lock, [this] {
            return owner_.stopping_ || slot_->cancelled || owner_.mayGoOn(*slot_);
        });
        if (owner_.stopping_ || slot_->cancelled) {
            throw ReadStopped{};
        }
    }

    ReadAhead& owner_;
    SlotPtr slot_;
};

ReadAhead::ReadAhead(SuitePool& pool, int fileCount, PathAt pathAt, ReadAheadLimits limits,
                     bool deep, bool leaveLastOpen)
    : pool_(pool),
      fileCount_(fileCount),
      pathAt_(std::move(pathAt)),
      limits_(limits),
      deep_(deep),
      leaveLastOpen_(leaveLastOpen) {
    if (limits_.filesAhead <= 0) {
        // While one suite reads a big file the others go on with the small ones after it;
        // what they hold stays within the byte bounds.
        limits_.filesAhead = std::max(2, kFilesAheadPerSuite * pool_.size());
    }
    fetchPaths();
    const int readers = std::min(pool_.size(), fileCount_);
    try {
        for (int k = 0; k < readers; ++k) {
            readers_.emplace_back([this, &suite = pool_.at(k)] { readerLoop(suite); });
        }
    } catch (...) {
        stop();
        throw;
    }
}

ReadAhead::~ReadAhead() {
    stop();
}

void ReadAhead::stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        stopFlag_ = true;
    }
    readersWake_.notify_all();
    runWakes_.notify_all();
    for (std::thread& t : readers_) {
        if (t.joinable()) {
            t.join();
        }
    }
}

void ReadAhead::fetchPaths() {
    // The run's window on the list: the file it is on and filesAhead more.
    while (window_.size() <= static_cast<size_t>(limits_.filesAhead)) {
        const int i = head_ + static_cast<int>(window_.size());
        if (i > fileCount_) {
            break;
        }
        auto slot = std::make_shared<Slot>();
        slot->index = i;
        try {
            slot->path = pathAt_(i);
        } catch (...) {
            slot->pathError = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            window_.push_back(std::move(slot));
        }
        readersWake_.notify_all();
    }
}

bool ReadAhead::mayGoOn(const Slot& slot) const {
    // The reader of the file the run is on never waits for the others: the run takes from it.
    if (slot.index == head_) {
        return slot.bytes <= limits_.bytesCurrent;
    }
    return bytesHeld_ <= limits_.bytesAhead;
}

ReadAhead::SlotPtr ReadAhead::nextToRead() {
    std::unique_lock lock(mutex_);
    for (;;) {
        readersWake_.wait(lock, [this] {
            nextToRead_ = std::max(nextToRead_, head_);  // released without being read
            return stopping_ || nextToRead_ > fileCount_ ||
                   nextToRead_ < head_ + static_cast<int>(window_.size());
        });
        if (stopping_ || nextToRead_ > fileCount_) {
            return nullptr;
        }
        SlotPtr slot = window_[static_cast<size_t>(nextToRead_ - head_)];
        ++nextToRead_;
        slot->time.from = std::chrono::steady_clock::now();
        peak_.filesAhead = std::max(peak_.filesAhead, slot->index - head_);
        if (slot->pathError) {
            slot->done = true;  // nothing to read; the run reports it
            runWakes_.notify_all();
            continue;
        }
        return slot;
    }
}

void ReadAhead::readerLoop(OfficeSuite& suite) {
    while (SlotPtr slot = nextToRead()) {
        std::exception_ptr error;
        try {
            Recorder recorder(*this, slot);
            suite.readFile(slot->path, recorder);
        } catch (const ReadStopped&) {
            // Stopped or no longer wanted: nothing to keep.
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            slot->error = error;
            slot->done = true;
            slot->time.to = std::chrono::steady_clock::now();
        }
        runWakes_.notify_all();
    }
}

ReadAhead::Slot& ReadAhead::current(int i) {
    // Only the run's thread changes the window, so it may look at it without the lock.
    if (window_.empty() || window_.front()->index != i) {
        throw std::logic_error("files are taken in order");
    }
    return *window_.front();
}

const QString& ReadAhead::path(int i) {
    Slot& slot = current(i);
    if (slot.pathError) {
        std::rethrow_exception(slot.pathError);
    }
    return slot.path;
}

void ReadAhead::take(int i, ReadSink& sink, const WhileWaiting& whileWaiting) {
    const SlotPtr slot = window_.empty() ? nullptr : window_.front();
    current(i);
    if (readers_.empty()) {
        throw SuiteError(QStringLiteral("No office suite is running."));
    }
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + kWaitSlice;
    const auto letThroughIfDue = [&] {
        if (Clock::now() >= due) {
            if (whileWaiting) {
                whileWaiting();
            }
            due = Clock::now() + kWaitSlice;
        }
    };
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!slot->parts.empty()) {
            Part part = std::move(slot->parts.front());
            slot->parts.pop_front();
            slot->bytes -= part.bytes;
            bytesHeld_ -= part.bytes;
            lock.unlock();
            readersWake_.notify_all();
            if (part.sheet) {
                sink.sheetStarted(part.sheetIndex, part.sheetName);
            } else {
                sink.cellsRead(part.cells, part.cellCount);
            }
            if (sink.stopRequested()) {
                throw ReadStopped{};
            }
            letThroughIfDue();
            lock.lock();
            continue;
        }
        if (slot->done) {
            break;
        }
        // Asleep until the next part or the slice's end, never spinning.
        if (!runWakes_.wait_until(lock, due, [&] { return !slot->parts.empty() || slot->done; })) {
            lock.unlock();
            letThroughIfDue();
            lock.lock();
        }
    }
    const std::exception_ptr error = slot->error;
    lock.unlock();
    if (error) {
        std::rethrow_exception(error);
    }
}

void ReadAhead::release(int i) {
    std::deque<Part> dropped;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        if (window_.empty() || window_.front()->index != i) {
            return;
        }
        const SlotPtr slot = std::move(window_.front());
        window_.pop_front();
        bytesHeld_ -= slot->bytes;
        slot->bytes = 0;
        dropped.swap(slot->parts);
        slot->cancelled = true;  // its reader, if still at it, stops
        ++head_;
    }
    readersWake_.notify_all();
    dropped.clear();
    fetchPaths();
}

ReadAhead::ReadingTime ReadAhead::readingTime(int i) const {
    std::lock_guard lock(mutex_);
    if (window_.empty() || window_.front()->index != i) {
        return {};
    }
    return window_.front()->time;
}

ReadAhead::Peak ReadAhead::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

}  // namespace tsl
