#include "cli/shards/Merge.h"

#include "cli/io/Messages.h"
#include "cli/shards/FirstSeen.h"
#include "cli/shards/RecordLine.h"
#include "cli/shards/ShardSet.h"
#include "common/FileNames.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <queue>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::cli {

namespace {

// No address record or first record comes near this; a longer line is passed over unheld.
constexpr qsizetype kLongestLine = qsizetype{1} << 20;
// A shard's last record lists its failed files and may be long; not without bound.
constexpr qsizetype kLongestLastRecord = qsizetype{512} << 20;
constexpr size_t kChunk = size_t{1} << 20;
// What the second reading's buffers take together, shared by the shards.
constexpr size_t kReadBudget = size_t{16} << 20;

QString describe(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

struct Input {
    QString name;  // as given
    QString shown;
    int fd = -1;  // open while read; a spooled input's copy stays open to the end
    bool spooled = false;
    bool pinned = false;  // fd is held to the end: a spooled copy, or standard input
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t lastUse = 0;
    int64_t base = 0;  // where its first reading started: standard input may be part read
};

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// An unnamed file in the temporary folder, gone with us.
int spoolFile(QString& why) {
    const QByteArray folder = encodeFileName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    QByteArray name = folder + "/tessaloom-merge-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        why = QStringLiteral("cannot be kept for a second reading in %1: %2")
                  .arg(QDir::tempPath(), describe(errno));
        return -1;
    }
    ::unlink(name.constData());
    return fd;
}

// Cuts what is read of one input into lines, with their offsets, for the check.
class LineSplitter {
public:
    explicit LineSplitter(ShardSet& set) : set_(set) {}

    void feed(const char* data, size_t n) {
        const char* p = data;
        const char* end = data + n;
        const int64_t base = offset_;
        const auto at = [&](const char* q) { return base + (q - data); };
        while (p < end) {
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* stop = nl ? nl : end;
            if (skipping_) {
                // The rest of a line too long to be ours.
            } else if (carry_.isEmpty() && nl && stop - p <= kLongestLine) {
                set_.addLine(QByteArrayView(p, stop - p), lineStart_, at(nl) + 1, ++line_);
            } else {
                carry_.append(p, stop - p);
                if (carry_.size() > kLongestLine &&
                    (!carry_.startsWith("{\"addresses\":") || carry_.size() > kLongestLastRecord)) {
                    skipping_ = true;
                    carry_ = QByteArray();
                } else if (nl) {
                    set_.addLine(carry_, lineStart_, at(nl) + 1, ++line_);
                    carry_.clear();
                }
            }
            if (nl) {
                if (skipping_) {
                    set_.addLongLine(lineStart_, at(nl) + 1, ++line_);
                    skipping_ = false;
                }
                lineStart_ = at(nl) + 1;
                p = nl + 1;
            } else {
                p = end;
            }
        }
        offset_ += static_cast<int64_t>(n);
    }

    // The last line may lack its line feed.
    void finish() {
        if (skipping_) {
            set_.addLongLine(lineStart_, offset_, ++line_);
        } else if (!carry_.isEmpty()) {
            set_.addLine(carry_, lineStart_, offset_, ++line_);
        }
        carry_ = QByteArray();
        skipping_ = false;
    }

    int64_t size() const { return offset_; }

private:
    ShardSet& set_;
    QByteArray carry_;
    bool skipping_ = false;
    int64_t lineStart_ = 0;
    int64_t offset_ = 0;
    qsizetype line_ = 0;
};

enum class Read { Done, Failed, Stopped };

// The first reading of one input: every line to the check; an input that cannot be read a
// second time (standard input, a pipe) copied into a temporary file meanwhile.
Read survey(Input& in, ShardSet& set, const MergeSetup& setup) {
    QString why;
    const auto failed = [&](int64_t at) {
        set.inputFailed(why, at);
        return Read::Failed;
    };
    int fd = STDIN_FILENO;
    if (in.name != QLatin1String("-")) {
        fd = ::open(encodeFileName(in.name).constData(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            why = describe(errno);
            return failed(0);
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        why = describe(S_ISDIR(st.st_mode) ? EISDIR : errno);
        if (fd != STDIN_FILENO) {
            ::close(fd);
        }
        return failed(0);
    }
    in.dev = st.st_dev;
    in.ino = st.st_ino;
    in.spooled = !S_ISREG(st.st_mode);
    // Standard input from a file is read again where it is, at the offsets the first reading
    // saw (pread leaves its position alone).
    const bool keepStdin = fd == STDIN_FILENO && !in.spooled;
    const int64_t startOffset = keepStdin ? ::lseek(fd, 0, SEEK_CUR) : 0;
    int spool = -1;
    if (in.spooled && (spool = spoolFile(why)) < 0) {
        if (fd != STDIN_FILENO) {
            ::close(fd);
        }
        return failed(0);
    }
    LineSplitter lines(set);
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    Read result = Read::Done;
    for (;;) {
        if (setup.stop && setup.stop->load()) {
            result = Read::Stopped;
            break;
        }
        if (in.spooled) {
            // Waiting in poll, so that a signal's wake-up is seen while a pipe is silent.
            pollfd fds[2] = {{fd, POLLIN, 0}, {setup.wakeFd, POLLIN, 0}};
            const int r = ::poll(fds, setup.wakeFd >= 0 ? 2 : 1, -1);
            if (r < 0 && errno != EINTR) {
                why = describe(errno);
                result = Read::Failed;
                break;
            }
            if (setup.wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
                result = Read::Stopped;
                break;
            }
        }
        const ssize_t n = ::read(fd, buffer.get(), kChunk);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            why = describe(errno);
            result = Read::Failed;
            break;
        }
        if (spool >= 0 && !writeAll(spool, buffer.get(), static_cast<size_t>(n))) {
            why = QStringLiteral("cannot be kept for a second reading in %1: %2")
                      .arg(QDir::tempPath(), describe(errno));
            result = Read::Failed;
            break;
        }
        lines.feed(buffer.get(), static_cast<size_t>(n));
    }
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
    if (result != Read::Done) {
        closeFd(spool);
        return result == Read::Failed ? failed(lines.size()) : result;
    }
    lines.finish();
    set.endInput(lines.size());
    if (in.spooled) {
        in.fd = spool;
        in.pinned = true;
    } else if (keepStdin) {
        in.fd = fd;
        in.pinned = true;
        in.base = startOffset;
    }
    return Read::Done;
}

// The inputs' descriptors for the second reading: a file is opened again and must be the one
// read the first time; no more are held open at once than the process may have.
class OpenInputs {
public:
    explicit OpenInputs(std::vector<Input>& inputs) : inputs_(inputs) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            capacity_ = std::max<int64_t>(8, static_cast<int64_t>(limit.rlim_cur) - 64);
        }
    }
    ~OpenInputs() {
        for (Input& in : inputs_) {
            if (in.fd != STDIN_FILENO) {
                closeFd(in.fd);
            }
        }
    }
    OpenInputs(const OpenInputs&) = delete;
    OpenInputs& operator=(const OpenInputs&) = delete;

    // Reads n bytes (fewer at its end) at offset of input i, as the first reading numbered
    // them; -1 when it cannot be opened again, or is no longer the file read then.
    ssize_t readAt(int i, char* buffer, size_t n, int64_t offset) {
        const int f = fd(i);
        if (f < 0) {
            return -1;
        }
        ssize_t r = 0;
        do {
            r = ::pread(f, buffer, n, inputs_[static_cast<size_t>(i)].base + offset);
        } while (r < 0 && errno == EINTR);
        return r;
    }

private:
    int fd(int i) {
        Input& in = inputs_[static_cast<size_t>(i)];
        in.lastUse = ++clock_;
        if (in.fd >= 0) {
            return in.fd;
        }
        if (open_ >= capacity_) {
            evict();
        }
        const int fd = ::open(encodeFileName(in.name).constData(),
                              O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != in.dev || st.st_ino != in.ino) {
            if (fd >= 0) {
                ::close(fd);
            }
            return -1;
        }
        in.fd = fd;
        ++open_;
        return fd;
    }

    void evict() {
        Input* oldest = nullptr;
        for (Input& in : inputs_) {
            if (in.fd >= 0 && !in.pinned && (!oldest || in.lastUse < oldest->lastUse)) {
                oldest = &in;
            }
        }
        if (oldest) {
            closeFd(oldest->fd);
            --open_;
        }
    }

    std::vector<Input>& inputs_;
    int64_t capacity_ = 1000;
    int64_t open_ = 0;
    int64_t clock_ = 0;
};

// One shard's address records read the second time, one after the other.
class Cursor {
public:
    Cursor(int input, int64_t begin, int64_t end, size_t buffer)
        : input_(input), pos_(begin), end_(end), buffer_(new char[buffer]), size_(buffer) {}

    // The next record; false at the part's end, or with failed set when the input changed
    // (strict: a line that is no record means that too; else it was reported and is passed).
    bool next(OpenInputs& files, bool strict, bool& failed) {
        for (;;) {
            const char* data = buffer_.get();
            const auto* nl =
                static_cast<const char*>(std::memchr(data + head_, '\n', tail_ - head_));
            QByteArrayView line;
            if (nl) {
                line = QByteArrayView(data + head_, nl - (data + head_));
                head_ = static_cast<size_t>(nl - data) + 1;
            } else if (pos_ >= end_) {
                if (head_ == tail_) {
                    return false;
                }
                line = QByteArrayView(data + head_, static_cast<qsizetype>(tail_ - head_));
                head_ = tail_;
            } else {
                if (!fill(files)) {
                    failed = true;
                    return false;
                }
                continue;
            }
            if (skipping_) {
                skipping_ = false;
                continue;
            }
            if (std::all_of(line.begin(), line.end(),
                            [](char c) { return c == ' ' || c == '\t' || c == '\r'; })) {
                continue;
            }
            if (readRecordLine(line, record)) {
                return true;
            }
            if (strict) {
                failed = true;
                return false;
            }
        }
    }

    RecordLine record;
    int input() const { return input_; }

private:
    bool fill(OpenInputs& files) {
        if (head_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + head_, tail_ - head_);
            tail_ -= head_;
            head_ = 0;
        }
        if (tail_ == size_) {
            if (static_cast<qsizetype>(size_) <= kLongestLine) {
                std::unique_ptr<char[]> bigger(new char[size_ * 2]);
                std::memcpy(bigger.get(), buffer_.get(), tail_);
                buffer_ = std::move(bigger);
                size_ *= 2;
            } else {
                // A line too long to be ours (reported the first time): passed over.
                skipping_ = true;
                tail_ = 0;
            }
        }
        const auto want = static_cast<size_t>(
            std::min<int64_t>(end_ - pos_, static_cast<int64_t>(size_ - tail_)));
        const ssize_t n = files.readAt(input_, buffer_.get() + tail_, want, pos_);
        if (n <= 0) {
            return false;
        }
        tail_ += static_cast<size_t>(n);
        pos_ += n;
        return true;
    }

    int input_;
    int64_t pos_;
    int64_t end_;
    std::unique_ptr<char[]> buffer_;  // left unset: only what is read is looked at
    size_t size_;
    size_t head_ = 0;
    size_t tail_ = 0;
    bool skipping_ = false;
};

// Whether two parts hold the same bytes, read side by side.
bool sameBytes(OpenInputs& files, const ShardPart& a, const ShardPart& b) {
    if (a.to - a.from != b.to - b.from) {
        return false;
    }
    std::vector<char> one(kChunk);
    std::vector<char> other(kChunk);
    for (int64_t done = 0; done < a.to - a.from;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, a.to - a.from - done));
        if (files.readAt(a.input, one.data(), n, a.from + done) != static_cast<ssize_t>(n) ||
            files.readAt(b.input, other.data(), n, b.from + done) != static_cast<ssize_t>(n)) {
            return false;
        }
        if (std::memcmp(one.data(), other.data(), n) != 0) {
            return false;
        }
        done += static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace

int runMerge(const MergeSetup& setup) {
    const auto stopped = [&] { return setup.stop && setup.stop->load(); };
    std::vector<Input> inputs;
    for (const QString& name : setup.inputs) {
        Input in;
        in.name = name;
        in.shown = name == QLatin1String("-") ? QStringLiteral("standard input") : name;
        inputs.push_back(in);
    }
    OpenInputs files(inputs);

    // First reading: where each shard stands, and what is wrong with the set.
    ShardSet set;
    for (size_t i = 0; i < inputs.size(); ++i) {
        set.beginInput(static_cast<int>(i), inputs[i].shown);
        if (survey(inputs[i], set, setup) == Read::Stopped) {
            return kOk;
        }
    }
    const ShardSet::Verdict verdict = set.check(
        [&files](const ShardPart& a, const ShardPart& b) { return sameBytes(files, a, b); });
    for (const QString& problem : verdict.problems) {
        complain(problem);
    }
    if (!verdict.runAgain.isEmpty()) {
        complain(QStringLiteral("shards to run again: ") + verdict.runAgain);
    }
    const bool incomplete = !verdict.problems.isEmpty();
    if (incomplete && !setup.partial) {
        return kMergeIncomplete;
    }
    for (const FailedFile& f : verdict.failed) {
        complain(f.message);
    }

    // Second reading: the shards side by side, in the order of the files.
    std::vector<std::unique_ptr<Cursor>> cursors;
    const size_t buffer = std::clamp<size_t>(
        kReadBudget / std::max<size_t>(1, verdict.taken.size()), 4096, 256 * 1024);
    for (const int t : verdict.taken) {
        const ShardPart& p = set.parts()[static_cast<size_t>(t)];
        if (p.records > 0) {
            cursors.push_back(std::make_unique<Cursor>(p.input, p.begin, p.end, buffer));
        }
    }
    using Head = std::pair<int32_t, size_t>;  // file position, cursor
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    bool changed = false;
    size_t at = 0;  // the cursor read last
    for (size_t c = 0; c < cursors.size() && !changed; ++c) {
        at = c;
        if (cursors[c]->next(files, !incomplete, changed)) {
            heads.emplace(cursors[c]->record.file, c);
        }
    }
    FirstSeen seen;
    QByteArray key;
    setup.writer->begin();
    int64_t count = 0;
    while (!heads.empty() && !changed) {
        const auto [file, c] = heads.top();
        heads.pop();
        Cursor& cursor = *cursors[c];
        at = c;
        bool more = true;
        // A file's records stand together in its shard.
        while (more && cursor.record.file == file) {
            addressKey(cursor.record.address, key);
            if (seen.insert(key)) {
                setup.writer->record(cursor.record.address.decode(), cursor.record.where());
            }
            if ((++count & 0xfff) == 0 && (stopped() || setup.output->failed())) {
                setup.writer->end();
                return setup.output->failed() ? kWriteFailed : kOk;
            }
            more = cursor.next(files, !incomplete, changed);
        }
        if (more) {
            heads.emplace(cursor.record.file, c);
        }
    }
    setup.writer->end();
    if (setup.output->failed()) {
        return kWriteFailed;
    }
    if (changed) {
        const Input& in = inputs[static_cast<size_t>(cursors[at]->input())];
        complain(in.shown + QStringLiteral(": changed while it was merged, or can no longer be "
                                           "read: merge again"));
        return kMergeIncomplete;
    }
    if (incomplete) {
        return kMergeIncomplete;
    }
    return verdict.failed.isEmpty() ? kOk : kSomeFileFailed;
}

}  // namespace tsl::cli
