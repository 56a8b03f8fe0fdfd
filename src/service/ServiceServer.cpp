/*
 * Runs the service: accepts connections from our user, answers each client's Hello with a Welcome,
 * and queues the files clients hand over. One worker thread per suite in the pool reads those
 * files and streams sheets and cells back, kept within each client's credit. A warmer thread
 * builds the pool, and each connection gets a reader thread running serveConnection. run's loop on
 * the calling thread polls the listener every tick and pings connections. It also interrupts
 * suites still reading cancelled files, reaps closed connections and trims the heap. Queues,
 * running maps, cancellation, credit, warmth and stopping are shared under mutex_, and changed_
 * wakes every waiter on any change.
 */
#include "service/ServiceServer.h"

#include "common/ErrorReport.h"
#include "common/FileNames.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "service/ServiceIdentity.h"
#include "service/ServicePlace.h"
#include "service/ServiceProtocol.h"
#include "sheets/HeldFile.h"
#include "sheets/IsInstalled.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tsl::service {

namespace {

using Clock = std::chrono::steady_clock;

// More files than this queued by one client means it is not one of ours.
constexpr size_t kMostRequests = 4096;
// The most run's loop waits in poll, so pings, interrupts and reaping happen at least this often.
constexpr std::chrono::milliseconds kTick{100};
// How long after the last activity an idle service returns freed heap to the system.
constexpr std::chrono::seconds kTrimAfter{1};

// A file's name as a client may hand it: one name, no folder.
bool acceptableName(const QByteArray& name) {
    // Keeps the name to a single entry: "a/b", "..", an empty name or one holding NUL are refused.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." &&
           name != "..";
}

std::chrono::milliseconds fileBound() {
    // Read from the settings on each call, so a changed timeout applies to the next connection or
    // send.
    return settings::readSeconds(QString::fromLatin1(settings::kLoadTimeoutSeconds),
                                 settings::kLoadTimeoutDefault);
}

struct Connection;

// Shared by its connection's queue or running map and by the worker reading it.
struct Request {
    uint32_t id = 0;
    std::shared_ptr<Connection> connection;
    std::unique_ptr<HeldFile> file;
    bool deep = false;
    // Under the server's mutex:
    bool cancelled = false;
    Clock::time_point cancelledAt;
    // The check comes before the add, so this can exceed kCreditBytes by one payload. Example: at
    // 8 MiB minus 1, a 3 MiB Cells frame still goes out and later sends wait for Acks.
    int64_t outstanding = 0;  // sent and not yet acknowledged
};

struct Connection {
    explicit Connection(int socket) : fd(socket) {}
    // The socket closes when the last shared owner lets go, after its reader thread has been
    // joined.
    ~Connection() { ::close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Ends the connection; its reader and the client see it at once.
    void hangUp() noexcept { ::shutdown(fd, SHUT_RDWR); }

    bool send(FrameType type, const QByteArray& payload) {
        // The mutex keeps frames from worker threads and pings from interleaving their bytes on
        // the stream.
        std::lock_guard lock(sendMutex);
        lastSent = Clock::now();
        if (sendFrame(fd, type, payload)) {
            return true;
        }
        // Hanging up makes the reader see end of stream, so dropConnection runs and the client's
        // work stops.
        hangUp();
        return false;
    }

    // A ping, unless a send is under way (which tells the client as much).
    void ping() {
        // try_to_lock keeps a worker blocked in a send from stalling run's loop.
        std::unique_lock lock(sendMutex, std::try_to_lock);
        if (!lock.owns_lock() || Clock::now() - lastSent < kPingPeriod) {
            return;
        }
        lastSent = Clock::now();
        if (!sendFrame(fd, FrameType::Ping, QByteArray())) {
            hangUp();
        }
    }

    const int fd;
    std::thread reader;
    std::mutex sendMutex;
    Clock::time_point lastSent = Clock::now();
    // Under the server's mutex:
    std::deque<std::shared_ptr<Request>> queued;
    std::map<uint32_t, std::shared_ptr<Request>> running;
    // Set by dropConnection; reapConnections then joins the reader and forgets the connection.
    bool closed = false;  // its reader has ended
};

class Server;

// Streams what a suite reads of one file to the client that asked for it, no further ahead
// of what the client took than its credit.
class StreamingSink final : public ReadSink {
public:
    // Lives only inside one work call's try block, so both references outlive it.
    StreamingSink(Server& server, Request& request) : server_(server), request_(request) {}

    void sheetStarted(int32_t index, const QString& name) override;
    void cellsRead(std::vector<CellText>& cells, int64_t cellCount) override;
    bool stopRequested() override;
    bool wantsDeepContent() override { return request_.deep; }

private:
    void send(FrameType type, const QByteArray& payload);

    Server& server_;
    Request& request_;
};

class Server {
public:
    explicit Server(const ServeSetup& setup) : setup_(setup) {}

    ServeEnd run();

private:
    friend class StreamingSink;

    // current and interrupted are only touched under mutex_.
    struct Worker {
        OfficeSuite* suite = nullptr;
        std::shared_ptr<Request> current;
        bool interrupted = false;
        std::thread thread;
    };

    enum class Warmth { Warming, Ready, Failed };

    void say(const QString& text) const {
        if (setup_.say) {
            setup_.say(text);
        }
    }
    bool stopAsked() const { return setup_.stop && setup_.stop->load(); }

    void warmUp();
    void accept(int listenFd);
    void serveConnection(const std::shared_ptr<Connection>& connection);
    bool greet(Connection& connection, FrameReceiver& receiver);
    bool takeFrame(const std::shared_ptr<Connection>& connection, Frame& frame);
    void dropConnection(Connection& connection);
    void work(Worker& worker);
    std::shared_ptr<Request> nextRequest();
    void finish(Worker& worker, const std::shared_ptr<Request>& request, FrameType type,
                const QByteArray& payload);
    void interruptCancelled();
    void reapConnections();
    void endAll(bool killSuites);

    // A reference: the setup passed to serve must outlive the Server.
    const ServeSetup& setup_;
    std::unique_ptr<SuitePool> pool_;
    std::thread warmer_;

    std::mutex mutex_;
    std::condition_variable changed_;  // work queued, credit given, cancelled, warmth, stopping
    Warmth warmth_ = Warmth::Warming;
    QString problem_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Connection>> connections_;
    size_t turn_ = 0;  // the connection whose turn is next
    std::vector<std::unique_ptr<Worker>> workers_;
    // Number of workers inside a read; run counts idle time only when this is zero.
    int busy_ = 0;
    Clock::time_point lastActive_ = Clock::now();
    Clock::time_point trimmedAt_ = Clock::now();
};

void StreamingSink::send(FrameType type, const QByteArray& payload) {
    {
        std::unique_lock lock(server_.mutex_);
        // A client that takes nothing for as long as a file may take is not waited for.
        const auto deadline = Clock::now() + fileBound();
        // Wakes on Acks, cancellation, the client's end or stopping, or gives up at the deadline.
        const bool given = server_.changed_.wait_until(lock, deadline, [&] {
            return server_.stopping_ || request_.cancelled || request_.connection->closed ||
                   request_.outstanding < kCreditBytes;
        });
        // These are tested before the timeout, so a stop or cancel ends the read quietly without
        // hanging up.
        if (server_.stopping_ || request_.cancelled || request_.connection->closed) {
            throw ReadStopped{};
        }
        if (!given) {
            // Still out of credit at the deadline: the client is cut off, which drops all its
            // work.
            request_.connection->hangUp();
            throw ReadStopped{};
        }
        // Counted under the lock before sending, so an Ack that races the send is not lost.
        request_.outstanding += payload.size();
    }
    if (!request_.connection->send(type, payload)) {
        throw ReadStopped{};
    }
}

void StreamingSink::sheetStarted(int32_t index, const QString& name) {
    send(FrameType::Sheet, sheetPayload(request_.id, index, name));
}

void StreamingSink::cellsRead(std::vector<CellText>& cells, int64_t cellCount) {
    send(FrameType::Cells, cellsPayload(request_.id, cells, cellCount));
}

bool StreamingSink::stopRequested() {
    std::lock_guard lock(server_.mutex_);
    // A dropped client shows here too, since dropConnection marks its running requests cancelled.
    return server_.stopping_ || request_.cancelled;
}

void Server::warmUp() {
    // Runs on warmer_; exceptions from making the pool become the problem reported to clients.
    std::unique_ptr<SuitePool> pool;
    QString problem;
    try {
        pool = setup_.makePool();
        problem = officeSuitesStartupProblem(*pool);
    } catch (...) {
        problem = describeCurrentException();
    }
    {
        std::lock_guard lock(mutex_);
        pool_ = std::move(pool);
        problem_ = problem;
        // Failed when a problem is reported, no pool was made or it holds no suite.
        warmth_ = problem.isEmpty() && pool_ && pool_->size() > 0 ? Warmth::Ready : Warmth::Failed;
        if (warmth_ == Warmth::Ready) {
            for (int k = 0; k < pool_->size(); ++k) {
                auto worker = std::make_unique<Worker>();
                worker->suite = &pool_->at(k);
                workers_.push_back(std::move(worker));
            }
            for (auto& worker : workers_) {
                // Workers start under mutex_ and lock it first, so none runs before warmUp
                // releases it.
                worker->thread = std::thread([this, w = worker.get()] { work(*w); });
            }
        }
        // Idle time counts from readiness, not from when the service started.
        lastActive_ = Clock::now();
    }
    changed_.notify_all();
}

bool Server::greet(Connection& connection, FrameReceiver& receiver) {
    Frame frame;
    // Waits for ever for the first frame; anything but Hello ends the connection.
    if (receiver.next(frame, std::chrono::milliseconds(-1)) != FrameReceiver::Result::Frame ||
        frame.type != FrameType::Hello) {
        if (frame.fd >= 0) {
            ::close(frame.fd);
        }
        return false;
    }
    if (frame.fd >= 0) {
        ::close(frame.fd);
    }
    PayloadReader in(frame.payload);
    const uint32_t magic = in.u32();
    const uint32_t protocol = in.u32();
    const QString identity = QString::fromUtf8(in.bytes());
    const QString settings = QString::fromUtf8(in.bytes());
    // No atEnd check here: only a readable payload with the right magic is needed.
    if (!in.ok() || magic != kMagic) {
        return false;
    }
    WelcomeStatus status = WelcomeStatus::Ready;
    QString detail;
    int suites = 0;
    if (protocol != kProtocol || identity != setup_.identity) {
        status = WelcomeStatus::OtherVersion;
    } else {
        // Read now: settings changed since we started apply to the next suite started.
        const QStringList differ = differingSettings(readingSettings(), settings);
        if (!differ.isEmpty()) {
            status = WelcomeStatus::OtherSettings;
            detail = differ.join(QStringLiteral(", "));
        } else {
            std::unique_lock lock(mutex_);
            // The Welcome is held back until the warm-up has finished or failed.
            changed_.wait(lock, [this] { return stopping_ || warmth_ != Warmth::Warming; });
            // Failure is tested before stopping_, so a failed start still tells the client
            // NoSuite.
            if (warmth_ == Warmth::Failed) {
                status = WelcomeStatus::NoSuite;
                detail = problem_;
            } else if (stopping_) {
                return false;
            } else {
                suites = pool_->size();
                if (setup_.startNotice) {
                    detail = setup_.startNotice();
                }
            }
        }
    }
    PayloadWriter w;
    w.u8(static_cast<uint8_t>(status))
        .u32(static_cast<uint32_t>(suites))
        .bytes(setup_.identity.toUtf8())
        .bytes(detail.toUtf8());
    // Only a Ready client that was told so goes on to send requests.
    return connection.send(FrameType::Welcome, w.data()) && status == WelcomeStatus::Ready;
}

// One frame of a greeted client: false when the connection is to end.
bool Server::takeFrame(const std::shared_ptr<Connection>& connection, Frame& frame) {
    PayloadReader in(frame.payload);
    // Every frame a greeted client sends starts with a request id.
    const uint32_t id = in.u32();
    switch (frame.type) {
        case FrameType::Read: {
            const bool deep = in.u8() != 0;
            const QByteArray name = in.bytes();
            // A Read must carry a descriptor, a name that is one entry, and nothing after it.
            if (!in.ok() || !in.atEnd() || frame.fd < 0 || !acceptableName(name)) {
                return false;
            }
            auto request = std::make_shared<Request>();
            request->id = id;
            request->connection = connection;
            request->deep = deep;
            request->file =
                std::make_unique<HeldFile>(std::exchange(frame.fd, -1), decodeFileName(name));
            {
                std::lock_guard lock(mutex_);
                // Queued plus running reaching the limit ends the whole connection, not just this
                // request.
                if (connection->queued.size() + connection->running.size() >= kMostRequests) {
                    return false;
                }
                connection->queued.push_back(std::move(request));
            }
            changed_.notify_all();
            return true;
        }
        case FrameType::Ack: {
            // No atEnd check; an Ack for an id no longer running is ignored, since the read may
            // have finished.
            const uint32_t bytes = in.u32();
            if (!in.ok()) {
                return false;
            }
            {
                std::lock_guard lock(mutex_);
                const auto it = connection->running.find(id);
                if (it != connection->running.end()) {
                    it->second->outstanding -= bytes;
                }
            }
            changed_.notify_all();
            return true;
        }
        case FrameType::Cancel: {
            // A queued request is removed outright; a running one is only marked, and
            // interruptCancelled acts once the grace has passed.
            if (!in.ok()) {
                return false;
            }
            std::shared_ptr<Request> dropped;  // its descriptor closed outside the lock
            {
                std::lock_guard lock(mutex_);
                auto& queued = connection->queued;
                const auto it = std::find_if(queued.begin(), queued.end(),
                                             [id](const auto& r) { return r->id == id; });
                if (it != queued.end()) {
                    dropped = std::move(*it);
                    queued.erase(it);
                }
                const auto running = connection->running.find(id);
                if (running != connection->running.end() && !running->second->cancelled) {
                    running->second->cancelled = true;
                    running->second->cancelledAt = Clock::now();
                }
            }
            changed_.notify_all();
            return true;
        }
        default:
            return false;
    }
}

// Runs on the connection's reader thread until the client goes, sends something invalid, or is
// hung up on.
void Server::serveConnection(const std::shared_ptr<Connection>& connection) {
    FrameReceiver receiver(connection->fd);
    if (greet(*connection, receiver)) {
        for (;;) {
            Frame frame;
            if (receiver.next(frame, std::chrono::milliseconds(-1)) !=
                FrameReceiver::Result::Frame) {
                break;
            }
            const bool goOn = takeFrame(connection, frame);
            // Any descriptor a frame brought and takeFrame did not take is closed here.
            if (frame.fd >= 0) {
                ::close(frame.fd);
            }
            if (!goOn) {
                break;
            }
        }
    }
    dropConnection(*connection);
}

// The client is gone (or sent what no client of ours sends): its work is dropped.
void Server::dropConnection(Connection& connection) {
    // Hanging up first lets the client see the end at once, before the queues are touched.
    connection.hangUp();
    std::deque<std::shared_ptr<Request>> dropped;
    {
        std::lock_guard lock(mutex_);
        connection.closed = true;
        // Queued requests leave with dropped and are destroyed after the lock is released.
        dropped.swap(connection.queued);
        for (auto& [id, request] : connection.running) {
            // Running reads stop at their sink's next send or stopRequested check; suites that
            // ignore it are interrupted after the grace.
            if (!request->cancelled) {
                request->cancelled = true;
                request->cancelledAt = Clock::now();
            }
        }
    }
    changed_.notify_all();
}

std::shared_ptr<Request> Server::nextRequest() {
    // Under mutex_. The clients take turns, each in its own order.
    for (size_t k = 0; k < connections_.size(); ++k) {
        const size_t at = (turn_ + k) % connections_.size();
        auto& queued = connections_[at]->queued;
        if (!queued.empty()) {
            std::shared_ptr<Request> request = std::move(queued.front());
            queued.pop_front();
            turn_ = at + 1;
            return request;
        }
    }
    return nullptr;
}

void Server::work(Worker& worker) {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock lock(mutex_);
            // The predicate pops a request as it tests; any notify on changed_ rechecks it.
            changed_.wait(lock, [&] { return stopping_ || (request = nextRequest()) != nullptr; });
            // stopping_ wins even over a request just taken, which is then dropped with this
            // scope.
            if (stopping_) {
                return;
            }
            worker.current = request;
            // Registered as running before the read, so Acks and Cancels for it find it.
            request->connection->running[request->id] = request;
            ++busy_;
        }
        FrameType type = FrameType::Done;
        PayloadWriter outcome;
        outcome.u32(request->id);
        try {
            StreamingSink sink(*this, *request);
            worker.suite->readFile(request->file->path(), sink);
        } catch (const ReadStopped&) {
            // Cancel is used only as a marker for silence here; finish never sends a frame of that
            // type.
            type = FrameType::Cancel;  // nothing to tell
        } catch (const ReadFailure& failure) {
            type = FrameType::Failed;
            // Failed carries id, line, a flag saying the line is known, and the message.
            outcome.i32(failure.line()).u8(1).bytes(QByteArray(failure.what()));
        } catch (...) {
            type = FrameType::Failed;
            outcome.i32(0).u8(0).bytes(describeCurrentException().toUtf8());
        }
        finish(worker, request, type, outcome.data());
    }
}

void Server::finish(Worker& worker, const std::shared_ptr<Request>& request, FrameType type,
                    const QByteArray& payload) {
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        // A file cut short because the service or its client is ending tells nothing: the
        // client reads it again without us, or is gone.
        tell = type != FrameType::Cancel && !stopping_ && !request->cancelled &&
               !request->connection->closed;
    }
    if (tell) {
        request->connection->send(type, payload);
    }
    bool interrupted = false;
    {
        std::lock_guard lock(mutex_);
        // Removed only after the reply went out, so Acks arriving meanwhile still find the
        // request.
        request->connection->running.erase(request->id);
        worker.current.reset();
        interrupted = std::exchange(worker.interrupted, false);
        --busy_;
        lastActive_ = Clock::now();
    }
    // Never hand the next file to the suite that was ended under the last one.
    if (interrupted) {
        // Shut down outside the lock, because it may take time.
        worker.suite->shutdown();
    }
    changed_.notify_all();
}

void Server::interruptCancelled() {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (auto& worker : workers_) {
        const auto& request = worker->current;
        // The interrupted flag makes each request's suite be interrupted once.
        if (request && request->cancelled && !worker->interrupted &&
            now - request->cancelledAt >= setup_.cancelGrace) {
            // Under the lock: the worker cannot have moved on to another client's file.
            worker->interrupted = true;
            worker->suite->interrupt();
        }
    }
}

void Server::accept(int listenFd) {
    // SOCK_CLOEXEC keeps the client socket out of processes started later.
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (!peerIsOurUser(fd)) {
        ::close(fd);
        return;
    }
    // A client that takes nothing for as long as a file may take is not waited for.
    const auto bound = fileBound();
    // Milliseconds split into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
    timeval timeout{static_cast<time_t>(bound.count() / 1000),
                    static_cast<suseconds_t>((bound.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    auto connection = std::make_shared<Connection>(fd);
    {
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
    }
    // The thread holds its own shared copy, so the Connection lives at least as long as its
    // reader.
    connection->reader = std::thread([this, connection] { serveConnection(connection); });
}

void Server::reapConnections() {
    std::vector<std::shared_ptr<Connection>> gone;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->closed) {
                gone.push_back(std::move(*it));
                it = connections_.erase(it);
                // Idle and trim time then count from the last disconnect.
                lastActive_ = Clock::now();
            } else {
                ++it;
            }
        }
        // Keeps turn_ inside the shrunken list, or at 0 when none is left.
        turn_ = connections_.empty() ? 0 : turn_ % connections_.size();
    }
    for (auto& connection : gone) {
        // Joined after the lock is released, so workers and readers are not held up meanwhile.
        connection->reader.join();
    }
}

void Server::endAll(bool killSuites) {
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        // Set before anything is woken, so every waiter sees it and gives up.
        stopping_ = true;
        connections = connections_;
    }
    changed_.notify_all();
    for (auto& connection : connections) {
        // Unblocks readers waiting in next and senders waiting on a full socket.
        connection->hangUp();
    }
    // A start in progress is waited for, as a run waits for its suites' start.
    if (warmer_.joinable()) {
        // pool_ and workers_ are written by the warmer, so it must end before they are used here.
        warmer_.join();
    }
    if (pool_ && killSuites) {
        // Only when a stop was asked; on idleness or a failed start no read is in progress to end.
        pool_->abort();  // calls in progress end now
    }
    for (auto& worker : workers_) {
        worker->thread.join();
    }
    for (auto& connection : connections) {
        // accept runs only on this thread, so no connection appears after this copy.
        connection->reader.join();
    }
    {
        std::lock_guard lock(mutex_);
        // Drops the last owners, whose destructors close the sockets.
        connections_.clear();
    }
    if (pool_) {
        // Last, once no worker uses a suite any more.
        pool_->shutdown();
    }
}

ServeEnd Server::run() {
    Listener listener = listenForClients(setup_.socketPath);
    if (listener.fd < 0) {
        say(QStringLiteral("cannot serve: %1").arg(listener.error));
        return ServeEnd::NoSocket;
    }
    // Started after the socket exists, so clients can connect while suites start; greet waits for
    // them.
    warmer_ = std::thread([this] { warmUp(); });
    ServeEnd end = ServeEnd::Stopped;
    for (;;) {
        if (stopAsked()) {
            end = ServeEnd::Stopped;
            break;
        }
        bool failed = false;
        bool idle = false;
        bool trim = false;
        {
            std::lock_guard lock(mutex_);
            failed = warmth_ == Warmth::Failed;
            const bool quiet = connections_.empty() && busy_ == 0;
            const auto now = Clock::now();
            // A service still warming never ends as idle.
            idle = warmth_ == Warmth::Ready && quiet && now - lastActive_ >= setup_.idle;
            // What big files left in our heap goes back once nobody has called for a moment,
            // not kept for as long as we wait.
            trim = quiet && lastActive_ > trimmedAt_ && now - lastActive_ >= kTrimAfter;
            if (trim) {
                trimmedAt_ = now;
            }
        }
        if (trim) {
            ::malloc_trim(0);
        }
        if (failed) {
            // Those waiting are told why before we go.
            reapConnections();
            say(QStringLiteral("cannot serve: %1").arg(problem_));
            end = ServeEnd::NoSuite;
            break;
        }
        if (idle) {
            end = ServeEnd::Idle;
            break;
        }
        pollfd fds[2] = {{listener.fd, POLLIN, 0}, {setup_.wakeFd, POLLIN, 0}};
        // The wake descriptor is only polled when set, and only cuts the wait short.
        const int r = ::poll(fds, setup_.wakeFd >= 0 ? 2 : 1, static_cast<int>(kTick.count()));
        // At most one connection is accepted per pass; a queued second one is taken on the next
        // pass.
        if (r > 0 && (fds[0].revents & POLLIN) != 0) {
            accept(listener.fd);
        }
        std::vector<std::shared_ptr<Connection>> connections;
        {
            std::lock_guard lock(mutex_);
            // Copied under the lock so pings run without holding mutex_.
            connections = connections_;
        }
        for (auto& connection : connections) {
            connection->ping();
        }
        interruptCancelled();
        reapConnections();
    }
    // Suites are killed only on an asked-for stop; idleness and failure end without aborting them.
    endAll(end == ServeEnd::Stopped);
    closeListener(listener);
    return end;
}

}  // namespace

ServeEnd serve(const ServeSetup& setup) {
    // Everything runs on the calling thread until the service ends, and the threads it started are
    // joined before it returns.
    Server server(setup);
    return server.run();
}

}  // namespace tsl::service
