// The service and the tool's side of it, in this process, with suites that read a small text
// format: what a run gets through the service is what its own suites would give, the clients
// take turns, a cancelled or abandoned file's suite is ended, and a service that goes away
// mid-file leaves the rest of the file to be read here.
#include "service/ServiceClient.h"
#include "service/ServiceKit.h"
#include "sheets/FileKind.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

using namespace tsl;
using namespace tsl::test;
using service::FrameType;

std::unique_ptr<service::ServiceClient> clientOf(const ServiceUnderTest& service, int suites,
                                                 const std::shared_ptr<TextSuite::Shared>& local,
                                                 QString& warning,
                                                 const QString& identity = QString()) {
    service::ClientSetup setup;
    setup.socketPath = service.socketPath();
    setup.identity = identity.isEmpty() ? service.identity() : identity;
    setup.suites = suites;
    setup.makeLocalSuite = [local] { return std::make_unique<TextSuite>(local, false); };
    return service::ServiceClient::connect(setup, warning);
}

TEST(Service, ReadsEveryFileAsASuiteOfOurOwnWouldWithTheFileHandedOver) {
    ServiceUnderTest service;
    TextFiles files;
    const QStringList paths = {
        files.add(QStringLiteral("two sheets.ods"),
                  QStringLiteral("sheet Q1, \"draft\"\ncells 40 ann@example.com|bo@x.org\n"
                                 "cells 12 \nsheet Ärger\ncells 3 zoë@example.net\n")),
        files.add(QStringLiteral("notes.xlsx"),
                  QStringLiteral("sheet Notes\ncells 2 a@b.example|note:n@b.example\n")),
        files.add(
            QStringLiteral("damaged.xls"),
            QStringLiteral("sheet One\ncells 1 x@y.example\nfail 136 The file is damaged.\n")),
        files.add(QStringLiteral("empty.csv"), QString()),
    };
    auto local = std::make_shared<TextSuite::Shared>();
    QString warning;
    const auto client = clientOf(service, 2, local, warning);
    ASSERT_TRUE(client) << warning.toStdString();
    EXPECT_TRUE(warning.isEmpty());
    TextSuite alone(local, false);
    for (const bool deep : {false, true}) {
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString() + (deep ? " deep" : ""));
            EXPECT_EQ(readWith(client->pool().at(deep ? 1 : 0), path, deep),
                      readWith(alone, path, deep));
        }
    }
    // The service's suites read the descriptors, under the files' own names; ours read none.
    EXPECT_EQ(service.shared->pathsNotHeld, 0);
    EXPECT_EQ(service.shared->begun.size(), 2 * paths.size());
    EXPECT_EQ(service.shared->begun.first(), QStringLiteral("two sheets.ods"));
    EXPECT_EQ(local->begun.size(), paths.size() * 2);  // only the `alone` reads
}

// What cannot be handed over is reported here as our own suites would report it, with the
// words of the check they make, and the service never sees it.
TEST(Service, AFileTheCallerCannotOpenIsReportedAsAloneAndNeverHandedOver) {
    ServiceUnderTest service;
    TextFiles files;
    const QString folder = files.add(QStringLiteral("x"), QString()) + QStringLiteral("dir");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto local = std::make_shared<TextSuite::Shared>();
    QString warning;
    const auto client = clientOf(service, 1, local, warning);
    ASSERT_TRUE(client) << warning.toStdString();
    for (const QString& path :
         {files.path(QStringLiteral("gone.ods")), folder, QStringLiteral("/dev/null")}) {
        EXPECT_EQ(readWith(client->pool().at(0), path),
                  QStringList{QStringLiteral("failed 122: ") + checkFile(path).problem})
            << path.toStdString();
    }
    EXPECT_TRUE(service.shared->begun.isEmpty());
}

// With one suite and two clients that each queued four files, the files are read in turns,
// each client's in the order it sent them.
TEST(Service, ClientsTakeTurnsEachInItsOwnOrder) {
    ServiceUnderTest service(1);
    TextFiles files;
    files.add(QStringLiteral("a1"), QStringLiteral("sheet S\ngate\n"));
    for (const char* name : {"a2", "a3", "a4", "b1", "b2", "b3", "b4"}) {
        files.add(QString::fromLatin1(name), QStringLiteral("sheet S\ncells 1 x@y.example\n"));
    }
    RawClient a(service.socketPath(), service.identity());
    RawClient b(service.socketPath(), service.identity());
    ASSERT_EQ(a.status, service::WelcomeStatus::Ready);
    a.read(1, files.path(QStringLiteral("a1")));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(service.shared->mutex);
        return service.shared->reading.contains(QStringLiteral("a1"));
    }));
    for (uint32_t k = 2; k <= 4; ++k) {
        a.read(k, files.path(QStringLiteral("a%1").arg(k)));
    }
    for (uint32_t k = 1; k <= 4; ++k) {
        b.read(k, files.path(QStringLiteral("b%1").arg(k)));
    }
    // Everything sent has been taken off the sockets before the first file ends.
    const auto unread = [](int fd) {
        int n = 0;
        return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return unread(a.fd()) == 0 && unread(b.fd()) == 0; }));
    service.shared->openGate();
    for (uint32_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(a.finish(k), FrameType::Done);
        EXPECT_EQ(b.finish(k), FrameType::Done);
    }
    std::lock_guard lock(service.shared->mutex);
    EXPECT_EQ(service.shared->begun, (QStringList{"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"}));
}

// A cancelled file whose call does not return is ended under it (its suite interrupted), the
// suite is started afresh before the next file, and a queued one is never begun.
TEST(Service, ACancelledFileEndsItsSuiteCallAndAQueuedOneIsNeverBegun) {
    ServiceUnderTest service(1);
    TextFiles files;
    files.add(QStringLiteral("stuck.ods"), QStringLiteral("sheet S\nhang\n"));
    files.add(QStringLiteral("queued.ods"), QStringLiteral("sheet S\n"));
    files.add(QStringLiteral("next.ods"), QStringLiteral("sheet S\ncells 1 x@y.example\n"));
    RawClient client(service.socketPath(), service.identity());
    client.read(1, files.path(QStringLiteral("stuck.ods")));
    client.read(2, files.path(QStringLiteral("queued.ods")));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(service.shared->mutex);
        return service.shared->waiting.contains(QStringLiteral("stuck.ods"));
    }));
    client.cancel(2);
    client.cancel(1);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(service.shared->mutex);
        return service.shared->interrupts == 1 && service.shared->reading.isEmpty();
    }));
    client.read(3, files.path(QStringLiteral("next.ods")));
    EXPECT_EQ(client.finish(3), FrameType::Done);
    std::lock_guard lock(service.shared->mutex);
    EXPECT_EQ(service.shared->begun, (QStringList{"stuck.ods", "next.ods"}));
    EXPECT_EQ(service.shared->readWhileEnded, 0);
    EXPECT_GE(service.shared->shutdowns, 1);
}

// A client that goes away mid-file has that file's suite ended; another client is served.
TEST(Service, AClientThatGoesAwayLeavesTheOthersServed) {
    ServiceUnderTest service(1);
    TextFiles files;
    files.add(QStringLiteral("stuck.ods"), QStringLiteral("sheet S\nhang\n"));
    files.add(QStringLiteral("other.ods"), QStringLiteral("sheet S\ncells 1 x@y.example\n"));
    RawClient leaving(service.socketPath(), service.identity());
    RawClient staying(service.socketPath(), service.identity());
    leaving.read(1, files.path(QStringLiteral("stuck.ods")));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(service.shared->mutex);
        return service.shared->waiting.contains(QStringLiteral("stuck.ods"));
    }));
    staying.read(1, files.path(QStringLiteral("other.ods")));
    leaving.close();
    EXPECT_EQ(staying.finish(1), FrameType::Done);
    std::lock_guard lock(service.shared->mutex);
    EXPECT_EQ(service.shared->interrupts, 1);
    EXPECT_EQ(service.shared->readWhileEnded, 0);
}

// The service goes away while a file is half handed over: the rest of that file, and the
// files after it, are read here; what the run gets is what reading here alone gives, and it
// is said once.
TEST(Service, ServiceGoneMidFileTheRestIsReadHereWithoutRepeats) {
    auto service = std::make_unique<ServiceUnderTest>(1);
    TextFiles files;
    const QString broken = files.add(
        QStringLiteral("broken.ods"),
        QStringLiteral("sheet One\ncells 5 a@x.example|b@x.example\ngate\ncells 7 c@x.example\n"
                       "sheet Two\ncells 2 d@x.example|note:e@x.example\n"));
    const QString after =
        files.add(QStringLiteral("after.ods"), QStringLiteral("sheet S\ncells 1 f@x.example\n"));
    auto local = std::make_shared<TextSuite::Shared>();
    local->gateOpen = true;
    QString warning;
    const auto client = clientOf(*service, 1, local, warning);
    ASSERT_TRUE(client) << warning.toStdString();
    TraceSink sink(true);
    std::thread stopper;
    sink.onCells = [&] {
        if (!stopper.joinable()) {
            stopper = std::thread([&] { service->stop(); });
        }
    };
    client->pool().at(0).readFile(broken, sink);
    stopper.join();
    TextSuite alone(local, false);
    TraceSink expected(true);
    alone.readFile(broken, expected);
    EXPECT_EQ(sink.joined(), expected.joined());
    EXPECT_EQ(sink.lines.first(), QStringLiteral("sheet 0 One"));
    EXPECT_FALSE(client->takeWarning().isEmpty());
    EXPECT_TRUE(client->takeWarning().isEmpty());
    EXPECT_EQ(readWith(client->pool().at(0), after), readWith(alone, after));
}

TEST(Service, AnotherBuildIsNotUsedAndNoServiceIsNoWord) {
    ServiceUnderTest service;
    auto local = std::make_shared<TextSuite::Shared>();
    QString warning;
    EXPECT_FALSE(clientOf(service, 1, local, warning, QStringLiteral("test 2")));
    EXPECT_TRUE(warning.contains(QStringLiteral("another version (test 1, this is test 2)")))
        << warning.toStdString();
    service.stop();
    EXPECT_FALSE(QFile::exists(service.socketPath()));
    EXPECT_FALSE(clientOf(service, 1, local, warning));
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

TEST(Service, UnusedForItsIdleTimeItEndsAndEndsItsSuites) {
    ServiceUnderTest service(2, QStringLiteral("test 1"), std::chrono::milliseconds(200));
    ASSERT_TRUE(waitUntil([&] { return service.ended(); }));
    EXPECT_EQ(service.join(), service::ServeEnd::Idle);
    EXPECT_GE(service.shared->shutdowns, 2);
    EXPECT_FALSE(QFile::exists(service.socketPath()));
}

// A client that sends what no client of ours sends is cut off; the others go on.
TEST(Service, AClientSendingGarbageIsCutOffAndTheOthersAreServed) {
    ServiceUnderTest service(1);
    TextFiles files;
    files.add(QStringLiteral("ok.ods"), QStringLiteral("sheet S\ncells 1 x@y.example\n"));
    RawClient bad(service.socketPath(), service.identity());
    RawClient good(service.socketPath(), service.identity());
    service::PayloadWriter w;
    w.u32(1).u8(0).bytes("../../etc/passwd");
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(service::sendFrame(bad.fd(), FrameType::Read, w.data(), fd));
    ::close(fd);
    // Hung up on (after any ping already under way).
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::recv(bad.fd(), buffer, sizeof buffer, 0)) > 0) {
    }
    EXPECT_EQ(got, 0);
    good.read(1, files.path(QStringLiteral("ok.ods")));
    EXPECT_EQ(good.finish(1), FrameType::Done);
    EXPECT_TRUE(service.shared->begun == QStringList{QStringLiteral("ok.ods")});
}

TEST(ServiceIdentity, SettingsThatDifferAreNamed) {
    EXPECT_EQ(service::differingSettings(QStringLiteral("LANG=C\nSuites=2\nTZ=UTC"),
                                         QStringLiteral("LANG=de_DE.UTF-8\nSuites=2\nLC_ALL=C")),
              (QStringList{"LANG", "LC_ALL", "TZ"}));
    EXPECT_TRUE(service::differingSettings(service::readingSettings(), service::readingSettings())
                    .isEmpty());
    EXPECT_TRUE(service::readingSettings().contains(QStringLiteral("LoadTimeoutSeconds=")));
    EXPECT_TRUE(service::programIdentity(QStringLiteral("x 1.0"))
                    .startsWith(QStringLiteral("x 1.0 build ")));
}

}  // namespace
