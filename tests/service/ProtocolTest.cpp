// Frames between the service and its clients: texts arrive as they were (lone surrogates of
// names that are not UTF-8 included), descriptors with the frames they came with, and what no
// end of ours sends is taken for a broken connection.
#include "service/ServiceProtocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

using namespace tsl;
using namespace tsl::service;

TEST(Protocol, CellsComeBackAsTheyWereSent) {
    // The surrogates have no valid UTF-8 form, yet they must come back unchanged, one at each end
    // of the text.
    const QString lone = QString(QChar(0xDC80)) + QStringLiteral("x@y.example") + QChar(0xD800);
    // Covers the largest row and column used here, -1 for a header, an empty text, and each place
    // beside the default.
    const std::vector<CellText> cells = {
        {0, 0, QStringLiteral("ann@example.com")},
        {1048575, 16383, lone, Place::Note},
        {-1, -1, QStringLiteral("héad@example.com"), Place::Header},
        {3, 2, QString(), Place::Shape},
    };
    // The leading 77 is read back separately; the cell count 1 << 20 travels apart from the four
    // cells sent.
    const QByteArray payload = cellsPayload(77, cells, 1 << 20);
    PayloadReader in(payload);
    EXPECT_EQ(in.u32(), 77U);
    std::vector<CellText> back;
    int64_t count = 0;
    ASSERT_TRUE(readCells(in, back, count));
    EXPECT_EQ(count, 1 << 20);
    ASSERT_EQ(back.size(), cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        EXPECT_EQ(back[k].row, cells[k].row);
        EXPECT_EQ(back[k].column, cells[k].column);
        EXPECT_EQ(back[k].text, cells[k].text);
        EXPECT_EQ(back[k].place, cells[k].place);
    }
    // Cut anywhere, it is refused rather than read short.
    for (qsizetype cut : {qsizetype{3}, qsizetype{20}, payload.size() - 1}) {
        // A cut at 3 falls inside the leading u32, 20 falls inside the cells, and size - 1 drops
        // only the last byte; readCells must fail in each.
        const QByteArray part = payload.left(cut);
        PayloadReader partial(part);
        partial.u32();
        EXPECT_FALSE(readCells(partial, back, count)) << cut;
    }
}

ino_t inodeOf(int fd) {
    struct stat st {};
    // Gives 0 when fstat fails.
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

// Many frames, every third with a descriptor and one far larger than a socket's buffer, sent
// from another thread while they are taken: each arrives whole, in order, with its own
// descriptor.
TEST(Protocol, FramesArriveWholeInOrderWithTheirDescriptors) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    constexpr int kFrames = 300;
    std::vector<int> files;
    for (int k = 0; k < kFrames; k += 3) {
        // Frames 0, 3, 6 and so on get descriptors; since k alternates even and odd, /dev/null and
        // /proc/self/exe alternate, so the inode check can tell a swapped descriptor.
        files.push_back(::open(k % 2 == 0 ? "/dev/null" : "/proc/self/exe", O_RDONLY | O_CLOEXEC));
    }
    std::thread sender([&] {
        for (int k = 0; k < kFrames; ++k) {
            PayloadWriter w;
            w.u32(static_cast<uint32_t>(k));
            if (k == 100) {
                // A 5 MiB payload outgrows the socket buffer, so the sender blocks until the
                // receiver reads; that is why sending runs on its own thread.
                w.bytes(QByteArray(5 << 20, 'z'));
            }
            ASSERT_TRUE(
                sendFrame(pair[0], FrameType::Cells, w.data(), k % 3 == 0 ? files[k / 3] : -1));
        }
    });
    FrameReceiver receiver(pair[1]);
    for (int k = 0; k < kFrames; ++k) {
        Frame frame;
        ASSERT_EQ(receiver.next(frame, std::chrono::milliseconds(-1)),
                  FrameReceiver::Result::Frame);
        PayloadReader in(frame.payload);
        EXPECT_EQ(in.u32(), static_cast<uint32_t>(k));
        if (k == 100) {
            EXPECT_EQ(in.bytes().size(), 5 << 20);
        }
        if (k % 3 == 0) {
            ASSERT_GE(frame.fd, 0) << k;
            EXPECT_EQ(inodeOf(frame.fd), inodeOf(files[k / 3])) << k;
            // A received descriptor must carry close-on-exec.
            EXPECT_EQ(::fcntl(frame.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
            ::close(frame.fd);
        } else {
            EXPECT_EQ(frame.fd, -1) << k;
        }
    }
    sender.join();
    ::close(pair[0]);
    // After the sending end is closed the receiver reports Closed.
    Frame last;
    EXPECT_EQ(receiver.next(last, std::chrono::milliseconds(-1)), FrameReceiver::Result::Closed);
    ::close(pair[1]);
    for (int fd : files) {
        ::close(fd);
    }
}

TEST(Protocol, WhatNoEndOfOursSendsIsBroken) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Eight header bytes: length, type, a descriptor flag and two reserved bytes, in the machine's
    // byte order.
    const auto header = [](uint32_t length, uint8_t type, uint8_t hasFd, uint16_t zero) {
        QByteArray h;
        h.append(reinterpret_cast<const char*>(&length), 4);
        h.append(static_cast<char>(type));
        h.append(static_cast<char>(hasFd));
        h.append(reinterpret_cast<const char*>(&zero), 2);
        return h;
    };
    // Each case sends a header alone that is well formed but has one field out of range;
    // "descriptor promised" arrives by plain write, so no descriptor comes with it.
    const Case cases[] = {
        {"unknown type", header(0, 99, 0, 0)},
        {"type zero", header(0, 0, 0, 0)},
        {"too long", header(kMaxPayload + 1, 1, 0, 0)},
        {"descriptor promised, none sent", header(0, 2, 1, 0)},
        {"reserved bytes set", header(0, 2, 0, 7)},
    };
    for (const Case& c : cases) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ASSERT_EQ(::write(pair[0], c.bytes.constData(), static_cast<size_t>(c.bytes.size())),
                  c.bytes.size());
        FrameReceiver receiver(pair[1]);
        Frame frame;
        // Every case must end as Broken within five seconds.
        EXPECT_EQ(receiver.next(frame, std::chrono::milliseconds(5000)),
                  FrameReceiver::Result::Broken)
            << c.what;
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

}  // namespace
