#include "service/ServiceClient.h"

#include "common/FileNames.h"
#include "service/ServiceIdentity.h"
#include "service/ServicePlace.h"
#include "service/ServiceProtocol.h"
#include "sheets/FileKind.h"
#include "sheets/UserFileWork.h"

#include <QFileInfo>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::service {

namespace {

using Clock = std::chrono::steady_clock;

// How often a reader waiting for the service looks whether the run still wants the file.
constexpr std::chrono::milliseconds kStopPoll{10};
// How often the wait for the service's answer looks whether we are being stopped.
constexpr std::chrono::milliseconds kHelloPoll{50};

QString lostWarning() {
    return QStringLiteral("the service stopped answering; the rest is read without it");
}

// What a file's reading handed over so far, so that a reading begun again hands over only
// the rest: the sheets begun and, of the last, its texts and cells.
struct Delivered {
    int32_t sheets = 0;
    int64_t texts = 0;
    int64_t cells = 0;
};

// Passes on only what comes after what was delivered. Reading a file again gives the same
// sheets, texts and cell counts in the same order, though not cut into the same stretches.
class ResumingSink final : public ReadSink {
public:
    ResumingSink(ReadSink& sink, Delivered done) : sink_(sink), done_(done) {}

    void sheetStarted(int32_t index, const QString& name) override {
        ++seen_;
        if (seen_ > done_.sheets) {
            sink_.sheetStarted(index, name);
        }
    }

    void cellsRead(std::vector<CellText>& cells, int64_t cellCount) override {
        if (seen_ < done_.sheets) {
            return;
        }
        if (seen_ == done_.sheets) {
            const auto drop = static_cast<size_t>(
                std::min<int64_t>(done_.texts, static_cast<int64_t>(cells.size())));
            cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(drop));
            done_.texts -= static_cast<int64_t>(drop);
            const int64_t counted = std::min(done_.cells, cellCount);
            done_.cells -= counted;
            cellCount -= counted;
            if (cells.empty() && cellCount == 0) {
                return;
            }
        }
        sink_.cellsRead(cells, cellCount);
    }

    bool stopRequested() override { return sink_.stopRequested(); }
    bool wantsDeepContent() override { return sink_.wantsDeepContent(); }
    bool closeWhenDone() override { return sink_.closeWhenDone(); }

private:
    ReadSink& sink_;
    Delivered done_;
    int32_t seen_ = 0;
};

}  // namespace

// One connection to the service, shared by the pool's suites: a thread takes the service's
// frames off it and hands each to the request it belongs to.
class ServiceConnection {
public:
    ServiceConnection(int fd, std::unique_ptr<FrameReceiver> receiver)
        : fd_(fd), receiver_(std::move(receiver)) {
        demux_ = std::thread([this] { demux(); });
    }

    ~ServiceConnection() {
        ::shutdown(fd_, SHUT_RDWR);
        demux_.join();
        ::close(fd_);
    }
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    // Hands a file over; 0 when the service is gone.
    uint32_t begin(int fd, const QByteArray& name, bool deep) {
        uint32_t id = 0;
        {
            std::lock_guard lock(mutex_);
            if (lost_) {
                return 0;
            }
            id = ++lastId_;
            inboxes_[id];
        }
        PayloadWriter w;
        w.u32(id).u8(deep ? 1 : 0).bytes(name);
        if (!send(FrameType::Read, w.data(), fd)) {
            end(id);
            return 0;
        }
        return id;
    }

    enum class Event { Frame, Lost, Nothing };
    // The next frame of request id, waiting at most slice.
    Event next(uint32_t id, Frame& frame, std::chrono::milliseconds slice) {
        std::unique_lock lock(mutex_);
        auto& inbox = inboxes_[id];
        if (!changed_.wait_for(lock, slice, [&] { return lost_ || !inbox.empty(); })) {
            return Event::Nothing;
        }
        if (inbox.empty()) {
            return Event::Lost;
        }
        frame = std::move(inbox.front());
        inbox.pop_front();
        return Event::Frame;
    }

    void ack(uint32_t id, qsizetype bytes) {
        PayloadWriter w;
        w.u32(id).u32(static_cast<uint32_t>(bytes));
        send(FrameType::Ack, w.data());
    }

    // The request is done with: what the service still sends for it is dropped.
    void end(uint32_t id) {
        std::lock_guard lock(mutex_);
        inboxes_.erase(id);
    }

    void cancel(uint32_t id) {
        end(id);
        PayloadWriter w;
        w.u32(id);
        send(FrameType::Cancel, w.data());
    }

    bool lost() const {
        std::lock_guard lock(mutex_);
        return lost_;
    }

    // Ends the connection now (we are being stopped): the service drops our work at once.
    void abort() noexcept {
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
        }
        ::shutdown(fd_, SHUT_RDWR);
    }

    QString takeWarning() {
        std::lock_guard lock(mutex_);
        return std::exchange(warning_, QString());
    }

private:
    bool send(FrameType type, const QByteArray& payload, int fd = -1) {
        std::lock_guard lock(sendMutex_);
        if (sendFrame(fd_, type, payload, fd)) {
            return true;
        }
        ::shutdown(fd_, SHUT_RDWR);  // the reading thread finds it gone
        return false;
    }

    void demux() {
        for (;;) {
            Frame frame;
            const FrameReceiver::Result result = receiver_->next(frame, kSilenceBound);
            if (frame.fd >= 0) {
                ::close(frame.fd);  // the service hands us none
                frame.fd = -1;
            }
            if (result != FrameReceiver::Result::Frame) {
                break;
            }
            if (frame.type == FrameType::Ping) {
                continue;
            }
            PayloadReader in(frame.payload);
            const uint32_t id = in.u32();
            if (!in.ok() || (frame.type != FrameType::Sheet && frame.type != FrameType::Cells &&
                             frame.type != FrameType::Done && frame.type != FrameType::Failed)) {
                break;  // not what a service of ours sends
            }
            {
                std::lock_guard lock(mutex_);
                const auto inbox = inboxes_.find(id);
                if (inbox == inboxes_.end()) {
                    continue;  // cancelled
                }
                inbox->second.push_back(std::move(frame));
            }
            changed_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            lost_ = true;
            if (!aborted_) {
                warning_ = lostWarning();
            }
        }
        ::shutdown(fd_, SHUT_RDWR);
        changed_.notify_all();
    }

    const int fd_;
    std::unique_ptr<FrameReceiver> receiver_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, std::deque<Frame>> inboxes_;
    uint32_t lastId_ = 0;
    bool lost_ = false;
    bool aborted_ = false;
    QString warning_;
    std::mutex sendMutex_;
    std::thread demux_;
};

namespace {

// One of the pool's suites: a file at a time through the service, or, once the service is
// gone, through a suite of our own.
class RemoteSuite final : public OfficeSuite {
public:
    RemoteSuite(std::shared_ptr<ServiceConnection> connection,
                std::function<std::unique_ptr<OfficeSuite>()> makeLocal)
        : connection_(std::move(connection)), makeLocal_(std::move(makeLocal)) {}

    std::unique_ptr<ServiceManager> connect() override { return local().connect(); }

    void shutdown() override {
        std::lock_guard lock(localMutex_);
        if (local_) {
            local_->shutdown();
        }
    }

    void abort() noexcept override {
        aborted_ = true;
        connection_->abort();
        std::lock_guard lock(localMutex_);
        if (local_) {
            local_->abort();
        }
    }

    void readFile(const QString& path, ReadSink& sink) override {
        if (aborted_) {
            throw ReadFailure(118, QStringLiteral("The program is ending."));
        }
        if (connection_->lost()) {
            local().readFile(path, sink);
            return;
        }
        if (sink.stopRequested()) {
            throw ReadStopped{};
        }
        Delivered delivered;
        if (readThroughService(path, sink, delivered)) {
            return;
        }
        if (aborted_) {
            throw ReadStopped{};
        }
        ResumingSink rest(sink, delivered);
        local().readFile(path, rest);
    }

private:
    OfficeSuite& local() {
        std::lock_guard lock(localMutex_);
        if (!local_) {
            local_ = makeLocal_();
            if (aborted_) {
                local_->abort();
            }
        }
        return *local_;
    }

    // Opens the file as a run alone opens it (openUserFile: never blocking on what stands
    // there, only a regular file we may read, the same words for one that is not). The open
    // may wait on a file system that does not answer: a stop calls it off.
    static UniqueFd openForService(const QString& path) {
        OpenedFile opened = runUserFileWork<OpenedFile>(
            Clock::time_point::max(), QString(), [path](const GivenUp& givenUp) {
                return openUserFile(path, OpenBound{Clock::time_point::max(), givenUp});
            });
        if (opened.check.kind != FileKind::Readable) {
            throw ReadFailure(122, opened.check.problem);
        }
        return std::move(opened.fd);
    }

    // True when the service read the file (or said why it could not); false when it went
    // away first, having handed over what delivered tells.
    bool readThroughService(const QString& path, ReadSink& sink, Delivered& delivered) {
        const uint32_t id =
            connection_->begin(openForService(path).get(),
                               encodeFileName(QFileInfo(path).fileName()), sink.wantsDeepContent());
        if (id == 0) {
            return false;
        }
        // However this ends but by the service's own word, the service drops the request.
        struct Request {
            ServiceConnection& connection;
            uint32_t id;
            bool finished = false;
            ~Request() {
                if (!finished) {
                    connection.cancel(id);
                }
            }
        } request{*connection_, id};
        std::vector<CellText> cells;
        for (;;) {
            Frame frame;
            switch (connection_->next(id, frame, kStopPoll)) {
                case ServiceConnection::Event::Nothing:
                    if (sink.stopRequested()) {
                        throw ReadStopped{};
                    }
                    continue;
                case ServiceConnection::Event::Lost:
                    request.finished = true;
                    return false;
                case ServiceConnection::Event::Frame:
                    break;
            }
            PayloadReader in(frame.payload);
            in.u32();
            switch (frame.type) {
                case FrameType::Sheet: {
                    const int32_t index = in.i32();
                    const QString name = in.text();
                    if (!in.ok() || !in.atEnd()) {
                        throw ReadFailure(122, QStringLiteral("The service answered garbage."));
                    }
                    ++delivered.sheets;
                    delivered.texts = 0;
                    delivered.cells = 0;
                    sink.sheetStarted(index, name);
                    break;
                }
                case FrameType::Cells: {
                    int64_t cellCount = 0;
                    if (!readCells(in, cells, cellCount)) {
                        throw ReadFailure(122, QStringLiteral("The service answered garbage."));
                    }
                    delivered.texts += static_cast<int64_t>(cells.size());
                    delivered.cells += cellCount;
                    sink.cellsRead(cells, cellCount);
                    break;
                }
                case FrameType::Done:
                    request.finished = true;
                    connection_->end(id);
                    return true;
                case FrameType::Failed: {
                    request.finished = true;
                    connection_->end(id);
                    const int32_t line = in.i32();
                    const uint8_t labelled = in.u8();
                    const QString what = QString::fromUtf8(in.bytes());
                    if (labelled != 0) {
                        throw ReadFailure(line, what);
                    }
                    throw SuiteError(what);
                }
                default:
                    throw ReadFailure(122, QStringLiteral("The service answered garbage."));
            }
            connection_->ack(id, frame.payload.size());
            if (sink.stopRequested()) {
                throw ReadStopped{};
            }
        }
    }

    std::shared_ptr<ServiceConnection> connection_;
    std::function<std::unique_ptr<OfficeSuite>()> makeLocal_;
    std::mutex localMutex_;
    std::unique_ptr<OfficeSuite> local_;
    std::atomic<bool> aborted_ = false;
};

// Says hello and waits for the service's answer. Empty when it is ready (notice: what the
// service said on starting its suites); else the warning (empty too when we were stopped:
// stopped is set).
QString greet(int fd, FrameReceiver& receiver, const ClientSetup& setup, bool& stopped,
              QString& notice) {
    stopped = false;
    PayloadWriter hello;
    hello.u32(kMagic)
        .u32(kProtocol)
        .bytes(setup.identity.toUtf8())
        .bytes(readingSettings().toUtf8());
    if (!sendFrame(fd, FrameType::Hello, hello.data())) {
        return QStringLiteral("the service did not answer");
    }
    auto heard = Clock::now();
    for (;;) {
        if (setup.stop && setup.stop->load()) {
            stopped = true;
            return QString();
        }
        Frame frame;
        const FrameReceiver::Result result = receiver.next(frame, kHelloPoll);
        if (frame.fd >= 0) {
            ::close(frame.fd);
        }
        if (result == FrameReceiver::Result::TimedOut) {
            if (Clock::now() - heard > kSilenceBound) {
                return QStringLiteral("the service did not answer");
            }
            continue;
        }
        if (result != FrameReceiver::Result::Frame) {
            return QStringLiteral("the service did not answer");
        }
        heard = Clock::now();
        if (frame.type == FrameType::Ping) {
            continue;
        }
        PayloadReader in(frame.payload);
        const auto status = static_cast<WelcomeStatus>(in.u8());
        in.u32();
        const QString identity = QString::fromUtf8(in.bytes());
        const QString detail = QString::fromUtf8(in.bytes());
        if (frame.type != FrameType::Welcome || !in.ok()) {
            return QStringLiteral("the service did not answer as expected");
        }
        switch (status) {
            case WelcomeStatus::Ready:
                notice = detail;
                return QString();
            case WelcomeStatus::OtherVersion:
                return QStringLiteral("the service is another version (%1, this is %2)")
                    .arg(identity, setup.identity);
            case WelcomeStatus::OtherSettings:
                return QStringLiteral("the service reads with other settings (%1)").arg(detail);
            case WelcomeStatus::NoSuite:
                return QStringLiteral("the service cannot start LibreOffice: %1").arg(detail);
        }
        return QStringLiteral("the service did not answer as expected");
    }
}

QString notUsed(const QString& why) {
    return QStringLiteral("%1; reading without it").arg(why);
}

}  // namespace

std::unique_ptr<ServiceClient> ServiceClient::connect(const ClientSetup& setup, QString& warning) {
    warning.clear();
    const Reached reached = reachService(setup.socketPath);
    switch (reached.state) {
        case Reach::Absent:
            return nullptr;
        case Reach::Foreign:
            warning = notUsed(QStringLiteral("the service was not used: %1").arg(reached.reason));
            return nullptr;
        case Reach::Failed:
            warning =
                notUsed(QStringLiteral("the service could not be reached: %1").arg(reached.reason));
            return nullptr;
        case Reach::Connected:
            break;
    }
    auto receiver = std::make_unique<FrameReceiver>(reached.fd);
    bool stopped = false;
    QString notice;
    const QString problem = greet(reached.fd, *receiver, setup, stopped, notice);
    if (stopped || !problem.isEmpty()) {
        receiver.reset();
        ::close(reached.fd);
        if (!stopped) {
            warning = notUsed(problem);
        }
        return nullptr;
    }
    std::unique_ptr<ServiceClient> client(new ServiceClient);
    client->notice_ = notice;
    client->connection_ = std::make_shared<ServiceConnection>(reached.fd, std::move(receiver));
    std::vector<std::unique_ptr<OfficeSuite>> suites;
    for (int k = 0; k < std::max(setup.suites, 1); ++k) {
        suites.push_back(std::make_unique<RemoteSuite>(client->connection_, setup.makeLocalSuite));
    }
    client->pool_ = std::make_unique<SuitePool>(std::move(suites));
    return client;
}

ServiceClient::~ServiceClient() {
    pool_.reset();
}

QString ServiceClient::takeWarning() {
    return connection_->takeWarning();
}

}  // namespace tsl::service
