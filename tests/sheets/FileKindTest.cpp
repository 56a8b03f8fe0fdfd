// What stands at a listed path is told as it is, before anything tries to load it: a named
// pipe is never opened (it would block), and the suite never sees any of these.
#include "sheets/FileKind.h"
#include "support/AsNobody.h"
#include "support/FakeSuite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using tsl::FileKind;

// Each case builds its entry inside a fresh temporary directory; make returns an empty string when
// it could not build it, which the test turns into an assertion failure. problem is the exact text
// expected from checkFile, and it is empty only for the readable file.
struct KindCase {
    const char* name;
    std::function<QString(const QTemporaryDir&)> make;  // returns the path to look at
    FileKind kind;
    const char* problem;
};

// Writes one byte, so the file is not empty; the path is returned only when both the open and the
// one-byte write succeed.
QString regularFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("book.ods"));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1 ? path : QString();
}

// The folder carries a spreadsheet extension, so the expected kind can only come from what stands
// at the path, not from its name.
QString folder(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("Folder.ods"));
    return QDir().mkdir(path) ? path : QString();
}

// The FIFO is made but never opened here, because opening a FIFO for reading blocks until a writer
// appears.
QString namedPipe(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("pipe.ods"));
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// A symbolic link to /dev/null; the expected text names a character device, so the check has to
// look at the link's target, not at the link itself.
QString linkToDevice(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("device.ods"));
    return QFile::link(QStringLiteral("/dev/null"), path) ? path : QString();
}

// Binding an AF_UNIX socket to a path creates a socket file there, and that file stays after the
// descriptor is closed.
QString socketFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("s.ods"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path must hold the name plus a terminating zero, which the zeroed addr supplies, so a
    // name of sun_path's length or longer is refused; the test then fails its non-empty assertion.
    if (fd < 0 || static_cast<size_t>(name.size()) >= sizeof addr.sun_path) {
        return QString();
    }
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound ? path : QString();
}

QString missing(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("gone.ods"));
}

class FileKinds : public ::testing::TestWithParam<KindCase> {};

// Every case, refused or handed over, must yield a non-empty path before checkFile is asked.
TEST_P(FileKinds, AreToldAsTheyAre) {
    QTemporaryDir dir;
    const QString path = GetParam().make(dir);
    ASSERT_FALSE(path.isEmpty());
    const tsl::FileCheck check = tsl::checkFile(path);
    EXPECT_EQ(check.kind, GetParam().kind);
    EXPECT_EQ(check.problem, QString::fromUtf8(GetParam().problem));
}

// The default reader refuses these at the load step, before the suite is asked.
class RefusedPaths : public FileKinds {};

// The fake suite knows a workbook at this very path, so if readFile reached the suite, onOpen
// would set asked. The read must instead throw a ReadFailure carrying the same problem text
// checkFile gives.
TEST_P(RefusedPaths, FailTheLoadStepWithoutAskingTheSuite) {
    QTemporaryDir dir;
    const QString path = GetParam().make(dir);
    tsl::test::FakeSuite suite;
    suite.addWorkbook(path, {tsl::test::FakeSheet{{"ann@example.com"}}});
    bool asked = false;
    suite.onOpen([&](const QString&) { asked = true; });
    struct Sink : tsl::ReadSink {
        void sheetStarted(int32_t, const QString&) override {}
        void cellsRead(std::vector<tsl::CellText>&, int64_t) override {}
    } sink;
    try {
        suite.readFile(path, sink);
        // Reaching this line means readFile returned normally, which counts as a failure.
        ADD_FAILURE() << "read";
    } catch (const tsl::ReadFailure& failure) {
        EXPECT_EQ(failure.line(), 122);
        EXPECT_EQ(QString::fromUtf8(failure.what()), QString::fromUtf8(GetParam().problem));
    }
    EXPECT_FALSE(asked);
}

// kRefused feeds two suites: FileKinds checks kind and text, and RefusedPaths checks the refusal
// at load. kHandedOver feeds only FileKinds.
const KindCase kRefused[] = {
    {"Folder", folder, FileKind::Folder, "The path is a folder, not a file."},
    {"NamedPipe", namedPipe, FileKind::NotRegular,
     "The path is not a regular file (a named pipe)."},
    {"LinkToDevice", linkToDevice, FileKind::NotRegular,
     "The path is not a regular file (a character device)."},
    {"Socket", socketFile, FileKind::NotRegular, "The path is not a regular file (a socket)."},
};
const KindCase kHandedOver[] = {
    {"RegularFile", regularFile, FileKind::Readable, ""},
    {"Missing", missing, FileKind::Missing, "The file does not exist."},
};

// gtest accepts only letters, digits and underscores in test names; every case name here is built
// from letters alone.
std::string caseName(const ::testing::TestParamInfo<KindCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Refused, FileKinds, ::testing::ValuesIn(kRefused), caseName);
INSTANTIATE_TEST_SUITE_P(HandedOver, FileKinds, ::testing::ValuesIn(kHandedOver), caseName);
INSTANTIATE_TEST_SUITE_P(Paths, RefusedPaths, ::testing::ValuesIn(kRefused), caseName);

// Permission bits bind only for an ordinary user: the check runs as "nobody".
TEST(FileKindsAsNobody, UnreadableFilesSaySo) {
    // The directory's owner gets rwx and others get r-x, so "nobody" can enter it, and only the
    // file's own bits decide for locked.ods.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    const QString locked = dir.filePath(QStringLiteral("locked.ods"));
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Owner read and write only: others, and so "nobody", cannot read it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    const QString closed = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(closed));
    const QString inside = closed + QStringLiteral("/book.ods");
    {
        QFile f(inside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Others get no search bit on closed, so "nobody" cannot reach book.ods inside it, whatever
    // the file's own bits are.
    ASSERT_TRUE(
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // asNobody returns an empty optional when it could not switch to that user, which the next
    // assertion reports.
    const auto seen = tsl::test::asNobody([&] {
        return QStringList{tsl::checkFile(locked).problem, tsl::checkFile(inside).problem};
    });
    ASSERT_TRUE(seen.has_value()) << "could not become nobody";
    const QString denied = QStringLiteral("The file cannot be read (permission denied).");
    // Both are refused with the same text: a file shut by its own bits, and one behind a folder
    // that cannot be entered.
    EXPECT_EQ(*seen, (QStringList{denied, denied}));
}

}  // namespace
