#pragma once

// The service in this process, with suites that read a small text format, and what the
// tests need around it: files, a client speaking the protocol frame by frame, and the trace
// of what a reading handed over.
#include "common/FileNames.h"
#include "service/ServiceIdentity.h"
#include "service/ServicePlace.h"
#include "service/ServiceProtocol.h"
#include "service/ServiceServer.h"
#include "sheets/HeldFile.h"
#include "sheets/OfficeSuite.h"
#include "support/TempSettings.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tsl::test {

// Reads files of lines, each a step of the reading:
//   sheet NAME              a sheet begins
//   cells COUNT A|B|...     texts holding "@" of a stretch of COUNT cells, one per row;
//                           "note:T" is a note (handed over only when reading deep)
//   gate                    waits until the suites' gate opens (or the suite is ended)
//   hang                    waits until the suite is ended, then fails as a killed suite does
//   fail LINE TEXT          fails at that step
// The service's suites are handed held files only; one of our own reads a path.
class TextSuite final : public OfficeSuite {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool gateOpen = false;
        QStringList reading;  // files being read now, by name
        QStringList waiting;  // files whose reading waits at a gate or hangs now, by name
        QStringList begun;    // every file begun, by name, in order
        int interrupts = 0;
        int shutdowns = 0;
        int aborts = 0;
        int pathsNotHeld = 0;    // a service suite handed a path of the caller's
        int readWhileEnded = 0;  // a file begun on a suite ended under the last one
        void openGate() {
            {
                std::lock_guard lock(mutex);
                gateOpen = true;
            }
            changed.notify_all();
        }
    };

    TextSuite(std::shared_ptr<Shared> shared, bool served)
        : shared_(std::move(shared)), served_(served) {}

    // Answers the start-up check; files are read only through readFile.
    std::unique_ptr<ServiceManager> connect() override {
        struct Answering final : ServiceManager {
            std::unique_ptr<Desktop> createDesktop() override { return nullptr; }
        };
        return std::make_unique<Answering>();
    }
    void shutdown() override {
        std::lock_guard lock(shared_->mutex);
        ++shared_->shutdowns;
        ended_ = false;
    }
    void abort() noexcept override {
        {
            std::lock_guard lock(shared_->mutex);
            ++shared_->aborts;
            ended_ = true;
            aborted_ = true;
        }
        shared_->changed.notify_all();
    }
    void interrupt() noexcept override {
        {
            std::lock_guard lock(shared_->mutex);
            ++shared_->interrupts;
            ended_ = true;
        }
        shared_->changed.notify_all();
    }

    void readFile(const QString& path, ReadSink& sink) override {
        const QString name = QFileInfo(path).fileName();
        {
            std::lock_guard lock(shared_->mutex);
            if (ended_ && !aborted_) {
                ++shared_->readWhileEnded;
            }
            if (served_ && heldDescriptor(path) < 0) {
                ++shared_->pathsNotHeld;
            }
            shared_->begun << name;
            shared_->reading << name;
        }
        struct Done {
            Shared& s;
            QString name;
            ~Done() {
                std::lock_guard lock(s.mutex);
                s.reading.removeOne(name);
            }
        } done{*shared_, name};
        int32_t sheet = -1;
        int32_t row = 0;
        for (const QString& line : contents(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (sink.stopRequested()) {
                throw ReadStopped{};
            }
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            const QString rest = line.section(QLatin1Char(' '), 1);
            if (word == QLatin1String("sheet")) {
                sink.sheetStarted(++sheet, rest);
                row = 0;
            } else if (word == QLatin1String("cells")) {
                std::vector<CellText> cells;
                for (const QString& text :
                     rest.section(QLatin1Char(' '), 1).split(QLatin1Char('|'))) {
                    if (text.startsWith(QLatin1String("note:"))) {
                        if (sink.wantsDeepContent()) {
                            cells.push_back(CellText{row, 1, text.mid(5), Place::Note});
                        }
                    } else {
                        cells.push_back(CellText{row, 0, text});
                    }
                    ++row;
                }
                sink.cellsRead(cells, rest.section(QLatin1Char(' '), 0, 0).toLongLong());
            } else if (word == QLatin1String("gate") || word == QLatin1String("hang")) {
                std::unique_lock lock(shared_->mutex);
                const bool gate = word == QLatin1String("gate");
                shared_->waiting << name;
                shared_->changed.notify_all();
                shared_->changed.wait_for(lock, kWaitBound,
                                          [&] { return ended_ || (gate && shared_->gateOpen); });
                shared_->waiting.removeOne(name);
                if (ended_) {
                    throw SuiteError(QStringLiteral("Binary URP bridge disposed during call"));
                }
            } else if (word == QLatin1String("fail")) {
                throw ReadFailure(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                                  rest.section(QLatin1Char(' '), 1));
            }
        }
    }

private:
    // The file's text: from the held descriptor when it is one, else from the path.
    static QString contents(const QString& path) {
        const int held = heldDescriptor(path);
        QByteArray bytes;
        if (held >= 0) {
            char buffer[4096];
            for (off_t at = 0;;) {
                const ssize_t n = ::pread(held, buffer, sizeof buffer, at);
                if (n <= 0) {
                    break;
                }
                bytes.append(buffer, n);
                at += n;
            }
        } else {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                throw ReadFailure(122, QStringLiteral("The file does not exist."));
            }
            bytes = f.readAll();
        }
        return QString::fromUtf8(bytes);
    }

    std::shared_ptr<Shared> shared_;
    const bool served_;
    bool ended_ = false;    // under shared_->mutex
    bool aborted_ = false;  // under shared_->mutex
};

// What a reading handed over, one line per call, and how it ended.
class TraceSink final : public ReadSink {
public:
    explicit TraceSink(bool deep = false) : deep_(deep) {}
    void sheetStarted(int32_t index, const QString& name) override {
        lines << QStringLiteral("sheet %1 %2").arg(index).arg(name);
    }
    void cellsRead(std::vector<CellText>& cells, int64_t cellCount) override {
        QStringList texts;
        for (const CellText& c : cells) {
            texts << QStringLiteral("%1,%2,%3,%4")
                         .arg(c.row)
                         .arg(c.column)
                         .arg(static_cast<int>(c.place))
                         .arg(c.text);
        }
        lines << QStringLiteral("cells %1 %2").arg(cellCount).arg(texts.join(QLatin1Char('|')));
        if (onCells) {
            onCells();
        }
    }
    bool stopRequested() override { return stop.load(); }
    bool wantsDeepContent() override { return deep_; }

    // The same with a sheet's stretches put together: what a reading begun again gives.
    QStringList joined() const {
        QStringList out;
        int64_t count = 0;
        QStringList texts;
        bool open = false;
        const auto flush = [&] {
            if (open) {
                out << QStringLiteral("cells %1 %2").arg(count).arg(texts.join(QLatin1Char('|')));
            }
            count = 0;
            texts.clear();
            open = false;
        };
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("sheet"))) {
                flush();
                out << line;
                continue;
            }
            count += line.section(QLatin1Char(' '), 1, 1).toLongLong();
            const QString part = line.section(QLatin1Char(' '), 2);
            if (!part.isEmpty()) {
                texts << part;
            }
            open = true;
        }
        flush();
        return out;
    }

    QStringList lines;
    std::atomic<bool> stop = false;
    std::function<void()> onCells;

private:
    const bool deep_;
};

// Reads path with suite; the trace, then "failed LINE: TEXT" when it failed.
inline QStringList readWith(OfficeSuite& suite, const QString& path, bool deep = false) {
    TraceSink sink(deep);
    try {
        suite.readFile(path, sink);
    } catch (const ReadFailure& f) {
        sink.lines
            << QStringLiteral("failed %1: %2").arg(f.line()).arg(QString::fromUtf8(f.what()));
    } catch (const SuiteError& e) {
        sink.lines << QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what()));
    }
    return sink.lines;
}

// The service on a thread of this process, with `suites` text suites.
class ServiceUnderTest {
public:
    explicit ServiceUnderTest(int suites = 2, QString identity = QStringLiteral("test 1"),
                              std::chrono::milliseconds idle = std::chrono::minutes(10))
        : identity_(std::move(identity)) {
        setup_.socketPath = socketPath();
        setup_.identity = identity_;
        setup_.idle = idle;
        setup_.stop = &stop_;
        setup_.wakeFd = wake_;
        setup_.cancelGrace = std::chrono::milliseconds(100);
        setup_.makePool = [this, suites] {
            std::vector<std::unique_ptr<OfficeSuite>> pool;
            for (int k = 0; k < suites; ++k) {
                pool.push_back(std::make_unique<TextSuite>(shared, true));
            }
            return std::make_unique<SuitePool>(std::move(pool));
        };
        setup_.say = [this](const QString& text) {
            std::lock_guard lock(saidMutex_);
            said_ << text;
        };
        thread_ = std::thread([this] {
            end_ = service::serve(setup_);
            done_ = true;
        });
        waitUntil([this] { return QFile::exists(socketPath()) || ended(); });
    }
    ~ServiceUnderTest() { stop(); }
    ServiceUnderTest(const ServiceUnderTest&) = delete;
    ServiceUnderTest& operator=(const ServiceUnderTest&) = delete;

    QString socketPath() const {
        return dir_.filePath(QStringLiteral("run/tessaloom/extract.sock"));
    }
    const QString& identity() const { return identity_; }

    // Ends it as a signal would; what serve() returned.
    service::ServeEnd stop() {
        if (thread_.joinable()) {
            stop_ = true;
            const uint64_t one = 1;
            (void)!::write(wake_, &one, sizeof one);
            thread_.join();
            ::close(wake_);
        }
        return end_;
    }
    // Waits for it to end by itself.
    bool ended() const { return done_.load(); }
    service::ServeEnd join() {
        thread_.join();
        ::close(wake_);
        return end_;
    }
    QStringList said() {
        std::lock_guard lock(saidMutex_);
        return said_;
    }

    std::shared_ptr<TextSuite::Shared> shared = std::make_shared<TextSuite::Shared>();

private:
    TempSettings settings_;
    QTemporaryDir dir_;
    QString identity_;
    std::atomic<bool> stop_ = false;
    int wake_ = ::eventfd(0, EFD_CLOEXEC);
    service::ServeSetup setup_;
    std::atomic<bool> done_ = false;
    service::ServeEnd end_ = service::ServeEnd::Stopped;
    std::mutex saidMutex_;
    QStringList said_;
    std::thread thread_;
};

// Files of the text format in a folder of their own.
class TextFiles {
public:
    QString add(const QString& name, const QString& text) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A client that speaks the protocol frame by frame.
class RawClient {
public:
    explicit RawClient(const QString& socketPath, const QString& identity) {
        const service::Reached reached = service::reachService(socketPath);
        EXPECT_EQ(reached.state, service::Reach::Connected) << reached.reason.toStdString();
        fd_ = reached.fd;
        receiver_ = std::make_unique<service::FrameReceiver>(fd_);
        service::PayloadWriter hello;
        hello.u32(service::kMagic)
            .u32(service::kProtocol)
            .bytes(identity.toUtf8())
            .bytes(service::readingSettings().toUtf8());
        EXPECT_TRUE(service::sendFrame(fd_, service::FrameType::Hello, hello.data()));
        service::Frame welcome = next();
        EXPECT_EQ(welcome.type, service::FrameType::Welcome);
        service::PayloadReader in(welcome.payload);
        status = static_cast<service::WelcomeStatus>(in.u8());
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void read(uint32_t id, const QString& path) {
        const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        service::PayloadWriter w;
        w.u32(id).u8(0).bytes(encodeFileName(QFileInfo(path).fileName()));
        EXPECT_TRUE(service::sendFrame(fd_, service::FrameType::Read, w.data(), fd));
        ::close(fd);
    }
    void cancel(uint32_t id) {
        service::PayloadWriter w;
        w.u32(id);
        EXPECT_TRUE(service::sendFrame(fd_, service::FrameType::Cancel, w.data()));
    }
    // The next frame that is not a ping (its reading acknowledged).
    service::Frame next() {
        for (;;) {
            service::Frame frame;
            const auto result = receiver_->next(frame, kWaitBound);
            if (result != service::FrameReceiver::Result::Frame) {
                ADD_FAILURE() << "no frame";
                return {};
            }
            if (frame.type == service::FrameType::Ping) {
                continue;
            }
            if (frame.type == service::FrameType::Sheet ||
                frame.type == service::FrameType::Cells) {
                service::PayloadReader in(frame.payload);
                service::PayloadWriter ack;
                ack.u32(in.u32()).u32(static_cast<uint32_t>(frame.payload.size()));
                service::sendFrame(fd_, service::FrameType::Ack, ack.data());
            }
            return frame;
        }
    }
    // Frames until request id is done or failed: its type.
    service::FrameType finish(uint32_t id) {
        for (;;) {
            const service::Frame frame = next();
            service::PayloadReader in(frame.payload);
            if (in.u32() == id && (frame.type == service::FrameType::Done ||
                                   frame.type == service::FrameType::Failed)) {
                return frame.type;
            }
            if (frame.payload.isEmpty()) {
                return service::FrameType::Ping;
            }
        }
    }
    void close() {
        if (fd_ >= 0) {
            receiver_.reset();
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd() const { return fd_; }

    service::WelcomeStatus status = service::WelcomeStatus::NoSuite;

private:
    int fd_ = -1;
    std::unique_ptr<service::FrameReceiver> receiver_;
};

}  // namespace tsl::test
