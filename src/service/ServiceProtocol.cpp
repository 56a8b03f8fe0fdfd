/*
 * Frames a payload behind an 8-byte header (length, type, descriptor flag, two zero bytes) and
 * moves it over a stream socket, attaching at most one descriptor to a frame through SCM_RIGHTS.
 * PayloadWriter appends fixed-size integers and length-prefixed byte and UTF-16 fields in host
 * byte order, and PayloadReader reads them back in the same order. sendFrame loops on sendmsg
 * until header and payload are both out. FrameReceiver buffers what recvmsg returns and queues the
 * descriptors in arrival order. It hands out one whole frame at a time and pairs each frame
 * flagged hasFd with the oldest queued descriptor.
 */
#include "service/ServiceProtocol.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tsl::service {

namespace {

// Payload length, type, whether a descriptor came with it, two bytes kept zero.
struct Header {
    uint32_t length = 0;
    uint8_t type = 0;
    uint8_t hasFd = 0;
    uint16_t zero = 0;
};
// Both ends memcpy the header as raw bytes, so its size fixes the wire layout; any padding would
// shift the payload.
static_assert(sizeof(Header) == 8);

// Each fill grows the buffer by this much before recvmsg, then shrinks it back to what actually
// arrived.
constexpr qsizetype kReadPiece = 64 * 1024;
// Ping is the highest FrameType, so next() rejects a header type of zero or anything above this.
constexpr uint8_t kLastType = static_cast<uint8_t>(FrameType::Ping);

}  // namespace

PayloadWriter& PayloadWriter::bytes(const QByteArray& b) {
    // The prefix is the byte count cast to 32 bits; the bytes follow unchanged.
    u32(static_cast<uint32_t>(b.size()));
    data_.append(b);
    return *this;
}

PayloadWriter& PayloadWriter::text(const QString& s) {
    // The prefix counts QChar code units, not bytes: "abc" writes 3, then 6 bytes of UTF-16.
    u32(static_cast<uint32_t>(s.size()));
    return raw(s.constData(), static_cast<size_t>(s.size()) * sizeof(QChar));
}

bool PayloadReader::take(void* p, size_t n) {
    // Once ok_ is false every later take fails without reading, so one short field spoils the
    // rest. Example: with 3 bytes left, a u32 read fails and zeroes everything after it.
    if (!ok_ || static_cast<size_t>(data_.size() - at_) < n) {
        ok_ = false;
        return false;
    }
    std::memcpy(p, data_.constData() + at_, n);
    at_ += static_cast<qsizetype>(n);
    return true;
}

QByteArray PayloadReader::bytes() {
    const uint32_t n = u32();
    if (!ok_ || static_cast<size_t>(data_.size() - at_) < n) {
        ok_ = false;
        return {};
    }
    QByteArray b = data_.mid(at_, n);
    at_ += n;
    return b;
}

QString PayloadReader::text() {
    const uint32_t n = u32();
    // Dividing the bytes left rather than multiplying n keeps a huge n from overflowing; 5 bytes
    // left allow at most 2 code units.
    if (!ok_ || static_cast<size_t>(data_.size() - at_) / sizeof(QChar) < n) {
        ok_ = false;
        return {};
    }
    QString s(reinterpret_cast<const QChar*>(data_.constData() + at_), n);
    at_ += static_cast<qsizetype>(n * sizeof(QChar));
    return s;
}

QByteArray sheetPayload(uint32_t id, int32_t index, const QString& name) {
    PayloadWriter w;
    // Layout is id, index, then name as text; the reader must take them in that order.
    w.u32(id).i32(index).text(name);
    return w.data();
}

QByteArray cellsPayload(uint32_t id, const std::vector<CellText>& cells, int64_t cellCount) {
    PayloadWriter w;
    // Order is id, total cell count, number of entries, then per entry row, column, place byte and
    // text.
    w.u32(id).i64(cellCount).u32(static_cast<uint32_t>(cells.size()));
    for (const CellText& c : cells) {
        w.i32(c.row).i32(c.column).u8(static_cast<uint8_t>(c.place)).text(c.text);
    }
    return w.data();
}

bool readCells(PayloadReader& in, std::vector<CellText>& cells, int64_t& cellCount) {
    // Starts at the cell count: the caller must already have read the id that cellsPayload writes
    // first.
    cellCount = in.i64();
    const uint32_t n = in.u32();
    cells.clear();
    // Stops as soon as the reader fails, so a bogus large entry count pushes nothing more.
    for (uint32_t k = 0; k < n && in.ok(); ++k) {
        CellText c;
        c.row = in.i32();
        c.column = in.i32();
        const uint8_t place = in.u8();
        // A place byte above Place::Footer rejects the whole payload instead of being cast into an
        // unlisted enum value.
        if (place > static_cast<uint8_t>(Place::Footer)) {
            return false;
        }
        c.place = static_cast<Place>(place);
        c.text = in.text();
        cells.push_back(std::move(c));
    }
    // Trailing bytes after the last entry also make the payload invalid.
    return in.ok() && in.atEnd();
}

bool sendFrame(int socket, FrameType type, const QByteArray& payload, int fd) {
    Header header;
    header.length = static_cast<uint32_t>(payload.size());
    header.type = static_cast<uint8_t>(type);
    // The flag tells the receiver to take a descriptor from its queue for this frame.
    header.hasFd = fd >= 0 ? 1 : 0;
    iovec parts[2] = {
        {&header, sizeof header},
        {const_cast<char*>(payload.constData()), static_cast<size_t>(payload.size())}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = parts;
    // An empty payload sends the header alone, with no zero-length second part.
    message.msg_iovlen = payload.isEmpty() ? 1 : 2;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    size_t left = sizeof header + static_cast<size_t>(payload.size());
    while (left > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than a SIGPIPE. Any error
        // but EINTR, a send timeout included, returns false.
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        left -= static_cast<size_t>(sent);
        // The descriptor went with the first byte; the rest goes on without it.
        message.msg_control = nullptr;
        message.msg_controllen = 0;
        // Advances the parts past what went out. Example: a header of 8 bytes and a payload of 100
        // with 50 sent drops the header part, then moves the payload start by 42, leaving 58.
        auto done = static_cast<size_t>(sent);
        while (done > 0 && message.msg_iovlen > 0) {
            iovec& first = message.msg_iov[0];
            const size_t n = std::min(done, first.iov_len);
            first.iov_base = static_cast<char*>(first.iov_base) + n;
            first.iov_len -= n;
            done -= n;
            if (first.iov_len == 0) {
                ++message.msg_iov;
                --message.msg_iovlen;
            }
        }
    }
    return true;
}

FrameReceiver::~FrameReceiver() {
    // Descriptors received but not yet handed out in a frame are owned here and closed.
    for (int fd : fds_) {
        ::close(fd);
    }
}

bool FrameReceiver::fill(std::chrono::milliseconds timeout, Result& failure) {
    // A negative timeout skips poll, so recvmsg blocks until data or an error.
    if (timeout.count() >= 0) {
        pollfd p{socket_, POLLIN, 0};
        int r = 0;
        do {
            r = ::poll(&p, 1, static_cast<int>(timeout.count()));
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            failure = Result::TimedOut;
            return false;
        }
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kReadPiece);
    iovec part{buffer_.data() + had, static_cast<size_t>(kReadPiece)};
    // Room for the descriptors of several frames read at once.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do {
        // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec from the start.
        got = ::recvmsg(socket_, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // On error got is negative, so the buffer returns to its old size.
    buffer_.resize(had + std::max<ssize_t>(got, 0));
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // The payload of a control message is whatever follows its header, one int per
            // descriptor.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t k = 0; k < count; ++k) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof fd);
                fds_.push_back(fd);
            }
        }
    }
    if ((message.msg_flags & MSG_CTRUNC) != 0) {
        failure = Result::Broken;  // descriptors were lost: the frames no longer match them
        return false;
    }
    if (got <= 0) {
        // Zero bytes means the peer shut the stream down in an orderly way.
        failure = got == 0 ? Result::Closed : Result::Broken;
        return false;
    }
    return true;
}

FrameReceiver::Result FrameReceiver::next(Frame& frame, std::chrono::milliseconds timeout) {
    for (;;) {
        const qsizetype held = buffer_.size() - start_;
        if (held >= static_cast<qsizetype>(sizeof(Header))) {
            Header header;
            std::memcpy(&header, buffer_.constData() + start_, sizeof header);
            // Any header no end of ours writes ends the stream: oversized, unknown type, bad flag
            // or non-zero padding.
            if (header.length > kMaxPayload || header.type == 0 || header.type > kLastType ||
                header.hasFd > 1 || header.zero != 0) {
                return Result::Broken;
            }
            // At most 8 + 2^30, so it fits a qsizetype without overflow.
            const qsizetype whole = static_cast<qsizetype>(sizeof header) + header.length;
            if (held >= whole) {
                if (header.hasFd == 1) {
                    if (fds_.empty()) {
                        return Result::Broken;
                    }
                    // Frames and descriptors arrive in the same order, so the oldest queued
                    // descriptor belongs to this frame.
                    frame.fd = fds_.front();
                    fds_.pop_front();
                } else {
                    frame.fd = -1;
                }
                frame.type = static_cast<FrameType>(header.type);
                frame.payload =
                    buffer_.mid(start_ + static_cast<qsizetype>(sizeof header), header.length);
                // The buffer is compacted only when more has to be read, not after each frame.
                start_ += whole;
                return Result::Frame;
            }
        }
        // What is left moves to the front before more is read.
        if (start_ > 0) {
            buffer_.remove(0, start_);
            start_ = 0;
        }
        // Replaced by fill with the actual reason whenever it returns false.
        Result failure = Result::Broken;
        if (!fill(timeout, failure)) {
            return failure;
        }
    }
}

}  // namespace tsl::service
