// Workbooks that link to content elsewhere (an image, an object, a web service, another
// workbook) are read without the suite reaching for any of it: a listener on the loopback
// address sees no connection, and the linked local files are never opened.
#include "SheetReading.h"
#include "sheets/bridge/SuiteFactory.h"
#include "sheets/process/SuiteFileSandbox.h"
#include "support/StoredZip.h"
#include "support/SuiteProcesses.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Cell = tsl::test::ReadRecord::Cell;

// Accepts and counts every connection to 127.0.0.1 on a port of its own.
class LoopbackListener {
public:
    // Binding to port 0 (addr is value-initialised, so sin_port is 0) lets the kernel choose a
    // free port, and getsockname then writes the chosen one back into addr. Every failure returns
    // early, leaving port_ at 0 and starting no thread, so the test's ASSERT_GT on port() stops
    // there.
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        // The 20 ms poll timeout bounds how long the thread takes to notice stop_. Each accepted
        // connection is counted, then closed at once, so the listener never reads from the suite.
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    const int c = ::accept(fd_, nullptr, nullptr);
                    if (c >= 0) {
                        ++connections_;
                        ::close(c);
                    }
                }
            }
        });
    }
    // stop_ is set before the join so the loop ends within one poll timeout. fd_ is closed only
    // after the thread, which still polls and accepts on it, has ended.
    ~LoopbackListener() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int port() const { return port_; }
    // Read after readFile has returned, so it counts only the connections accepted until then.
    int connections() const { return connections_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Records every open or read of the files in a folder, by anyone.
class OpenWatch {
public:
    // Only files present at construction are watched. IN_NONBLOCK lets events() drain the queue
    // without waiting when nothing happened.
    explicit OpenWatch(const QString& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            ::inotify_add_watch(fd_, QFile::encodeName(QDir(folder).filePath(name)).constData(),
                                IN_OPEN | IN_ACCESS);
        }
    }
    ~OpenWatch() { ::close(fd_); }
    // Each record is a fixed inotify_event header followed by e->len name bytes, which is how p
    // steps to the next record. The loop ends when read returns -1 on an empty queue. events_
    // keeps growing across calls.
    int events() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                ++events_;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return events_;
    }

private:
    int fd_ = -1;
    int events_ = 0;
};

// With TESSALOOM_TEST_DATA unset this yields "/linked/<name>".
QString linkedTemplate(const char* name) {
    return qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/linked/") +
           QString::fromLatin1(name);
}

QByteArray tinyPng() {
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSu"
        "QmCC");
}

struct LinkCase {
    const char* folder;    // template under tests/data/linked
    const char* fileName;  // the workbook made from it
    std::vector<Cell> cells;
};

class LinkedContent : public ::testing::TestWithParam<LinkCase> {
protected:
    // The suite is reset first so its processes have ended before the check that none of ours is
    // left.
    void TearDown() override {
        suite_.reset();
        EXPECT_TRUE(tsl::test::ourSuiteProcesses().empty());
    }
    tsl::test::TempSettings settings_;
    // Members are built in declaration order, so settings_ is in place before createOfficeSuite
    // runs.
    std::unique_ptr<tsl::OfficeSuite> suite_ = tsl::createOfficeSuite();
};

TEST_P(LinkedContent, NothingIsFetchedNorOpenedAndTheCellsAreRead) {
    LoopbackListener listener;
    ASSERT_GT(listener.port(), 0);
    // What the links point at: real files a suite would happily load.
    QTemporaryDir targets;
    ASSERT_TRUE(targets.isValid());
    // The same workbook bytes serve as both the linked object and the external workbook.
    QFile book(qEnvironmentVariable("TESSALOOM_TEST_DATA") + QStringLiteral("/sheets/small.ods"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    const QByteArray bookBytes = book.readAll();
    for (const auto& [name, bytes] :
         std::vector<std::pair<QString, QByteArray>>{{"image.png", tinyPng()},
                                                     {"preview.png", tinyPng()},
                                                     {"object.ods", bookBytes},
                                                     {"external.ods", bookBytes},
                                                     {"service.txt", "local@target.example"}}) {
        QFile f(targets.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir work;
    const QString workbook = work.filePath(QString::fromLatin1(GetParam().fileName));
    // The listener's address and the targets folder's file URL are passed to packFolder as the
    // replacements for @HTTP@ and @FILE@.
    const QByteArray http = "http://127.0.0.1:" + QByteArray::number(listener.port());
    const QByteArray fileUrl = QUrl::fromLocalFile(targets.path()).toEncoded();
    ASSERT_TRUE(tsl::test::packFolder(linkedTemplate(GetParam().folder), workbook,
                                      {{"@HTTP@", http}, {"@FILE@", fileUrl}}));

    // The watch starts after the test has written the targets itself, so those writes are not
    // counted as opens.
    OpenWatch watch(targets.path());
    tsl::test::ReadRecord record;
    suite_->readFile(workbook, record);

    EXPECT_EQ(record.cells, GetParam().cells);
    EXPECT_EQ(listener.connections(), 0) << "the suite reached the loopback listener";
    // The EXPECTs above are recorded before any GTEST_SKIP, so cells and network are still judged
    // when the open check is skipped.
    if (tsl::SuiteFileSandbox(QStringLiteral("/usr/lib/libreoffice/program"), work.path())
            .available()) {
        EXPECT_EQ(watch.events(), 0) << "a linked local file was opened";
    } else {
        // Cells and network are checked above; without Landlock nothing keeps the files shut.
        GTEST_SKIP() << "this kernel has no Landlock: linked local files cannot be kept closed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedContent,
    ::testing::Values(
        LinkCase{"image-ods", "linked-image.ods", {{0, 0, 0, "image@linked.example"}}},
        LinkCase{"image-xlsx", "linked-image.xlsx", {{0, 0, 0, "image@linked.example"}}},
        LinkCase{"object-ods", "linked-object.ods", {{0, 0, 0, "object@linked.example"}}},
        LinkCase{"formulas-ods",
                 "linked-formulas.ods",
                 {{0, 0, 0, "web@service.example"},
                  {0, 0, 1, "local@service.example"},
                  {0, 1, 0, "web@external.example"},
                  {0, 1, 1, "local@external.example"}}}),
    [](const auto& testInfo) {
        // gtest accepts only letters, digits and underscores in parameter names, so "image-ods"
        // becomes "image_ods".
        return QString::fromLatin1(testInfo.param.folder).replace('-', '_').toStdString();
    });

}  // namespace
