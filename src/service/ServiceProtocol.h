#pragma once

#include "sheets/ReadSink.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

// What the service and its clients say to each other over their socket: frames of a type and
// a length-prefixed payload, in the byte order of the machine (both ends are on it). A frame
// may carry one descriptor (SCM_RIGHTS), the file a client hands over.
namespace tsl::service {

// Changes whenever a frame changes; the program's identity is checked as well.
inline constexpr uint32_t kProtocol = 1;
inline constexpr uint32_t kMagic = 0x534c5354;  // "TSLS"

enum class FrameType : uint8_t {
    // client -> service
    Hello = 1,  // magic, protocol, identity, settings
    Read,       // id, deep, the file's name; its descriptor attached
    Ack,        // id, bytes of the request's frames handed on
    Cancel,     // id
    // service -> client
    Welcome,  // status, suites, identity, detail (why not; when ready, the start notice)
    Sheet,    // id, index, name
    Cells,    // id, cell count, texts with their places
    Done,     // id
    Failed,   // id, line, what
    Ping,     // the service is alive
};

enum class WelcomeStatus : uint8_t {
    Ready = 0,
    OtherVersion = 1,
    OtherSettings = 2,
    NoSuite = 3,  // the service could not start any suite
};

// A frame's payload is never larger: a longer one means the other end is not ours.
inline constexpr uint32_t kMaxPayload = uint32_t{1} << 30;
// What the service may have sent of a request that the client has not handed on yet.
inline constexpr int64_t kCreditBytes = int64_t{8} << 20;
// The service pings every connection this often; a client that hears nothing for
// kSilenceBound takes it for gone.
inline constexpr std::chrono::milliseconds kPingPeriod{2000};
inline constexpr std::chrono::milliseconds kSilenceBound{30000};

struct Frame {
    FrameType type = FrameType::Ping;
    QByteArray payload;
    int fd = -1;  // the descriptor it carried, owned by whoever takes the frame
};

// Builds a payload.
class PayloadWriter {
public:
    PayloadWriter& u8(uint8_t v) { return raw(&v, sizeof v); }
    PayloadWriter& u32(uint32_t v) { return raw(&v, sizeof v); }
    PayloadWriter& i32(int32_t v) { return raw(&v, sizeof v); }
    PayloadWriter& i64(int64_t v) { return raw(&v, sizeof v); }
    // A length and the bytes.
    PayloadWriter& bytes(const QByteArray& b);
    // A length and the UTF-16 code units as they are (lone surrogates included).
    PayloadWriter& text(const QString& s);
    const QByteArray& data() const { return data_; }

private:
    PayloadWriter& raw(const void* p, size_t n) {
        data_.append(static_cast<const char*>(p), static_cast<qsizetype>(n));
        return *this;
    }
    QByteArray data_;
};

// Reads a payload; once anything is missing every read gives zero and ok() is false.
class PayloadReader {
public:
    explicit PayloadReader(const QByteArray& data) : data_(data) {}
    uint8_t u8() { return get<uint8_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    int32_t i32() { return get<int32_t>(); }
    int64_t i64() { return get<int64_t>(); }
    QByteArray bytes();
    QString text();
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == data_.size(); }

private:
    template <class T>
    T get() {
        T v{};
        if (!take(&v, sizeof v)) {
            return T{};
        }
        return v;
    }
    bool take(void* p, size_t n);
    const QByteArray& data_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// The payloads of Sheet and Cells, and back.
QByteArray sheetPayload(uint32_t id, int32_t index, const QString& name);
QByteArray cellsPayload(uint32_t id, const std::vector<CellText>& cells, int64_t cellCount);
bool readCells(PayloadReader& in, std::vector<CellText>& cells, int64_t& cellCount);

// Sends one frame whole (with fd attached when it is not -1). False when the connection is
// gone, or when a send blocked past the socket's send timeout.
bool sendFrame(int socket, FrameType type, const QByteArray& payload, int fd = -1);

// Takes frames off a stream socket, keeping the descriptors that came with them.
class FrameReceiver {
public:
    explicit FrameReceiver(int socket) : socket_(socket) {}
    ~FrameReceiver();
    FrameReceiver(const FrameReceiver&) = delete;
    FrameReceiver& operator=(const FrameReceiver&) = delete;

    enum class Result { Frame, Closed, Broken, TimedOut };
    // Waits at most timeout (negative: for ever) for the next frame. Broken: the other end
    // sent what no end of ours sends.
    Result next(Frame& frame, std::chrono::milliseconds timeout);

private:
    bool fill(std::chrono::milliseconds timeout, Result& failure);

    int socket_;
    QByteArray buffer_;
    qsizetype start_ = 0;  // where the next frame begins in buffer_
    std::deque<int> fds_;
};

}  // namespace tsl::service
