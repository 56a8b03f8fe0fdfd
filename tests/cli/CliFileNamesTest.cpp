// Any file name the file system holds is walked, listed, read and reported byte for byte, in
// any locale: with LANG unset as with UTF-8, and for names that are not UTF-8 at all.
#include "common/FileNames.h"
#include "support/TempTree.h"

#include "ToolProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tsl::test::CaptureFile;
using tsl::test::fixture;

struct RawRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The environment of the tests without any locale: what cron or ssh host cmd gives.
std::vector<std::string> environmentWithoutLocale() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LANG=", 0) == 0 || entry.rfind("LC_", 0) == 0 ||
            entry.rfind("LANGUAGE=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    return env;
}

// Runs the tool with arguments given as bytes, standard input from input.
RawRun runRaw(const QList<QByteArray>& args, const QByteArray& input = {}) {
    std::vector<std::string> strings{tsl::encodeFileName(tsl::test::toolPath()).toStdString()};
    for (const QByteArray& a : args) {
        strings.push_back(a.toStdString());
    }
    std::vector<std::string> env = environmentWithoutLocale();
    std::vector<char*> argv;
    for (auto& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);

    const CaptureFile in;
    EXPECT_EQ(::write(in.fd(), input.constData(), static_cast<size_t>(input.size())), input.size());
    ::lseek(in.fd(), 0, SEEK_SET);
    const CaptureFile out;
    const CaptureFile err;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in.fd(), 0);
        ::dup2(out.fd(), 1);
        ::dup2(err.fd(), 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    RawRun run;
    run.status = tsl::test::waitForTool(pid);
    run.out = out.contents();
    run.err = err.contents();
    return run;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSet<QString> lowerLines(const QByteArray& out) {
    QSet<QString> lines;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.isEmpty()) {
            lines.insert(QString::fromUtf8(line).toLower());
        }
    }
    return lines;
}

// A folder of workbooks under names that are not ASCII, and not UTF-8, and one in a folder
// whose own name is not UTF-8.
class AwkwardNames : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.file(kUmlauts, fileBytes(fixture("small.ods")).toStdString());
        tree_.file(kLatin1, fileBytes(fixture("places.ods")).toStdString());
        tree_.file(kInLatin1Folder, fileBytes(fixture("book.ods")).toStdString());
        for (const std::string& name : {kUmlauts, kLatin1, kInLatin1Folder}) {
            rawPaths_ << tsl::encodeFileName(tree_.root()) + '/' + QByteArray::fromStdString(name);
        }
    }

    // What the same three workbooks give under plain names.
    QSet<QString> expectedAddresses() const {
        const tsl::test::Outcome plain =
            tsl::test::runTool({fixture("small.ods"), fixture("places.ods"), fixture("book.ods")});
        EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
        return lowerLines(plain.out);
    }

    static inline const std::string kUmlauts =
        "Kundenliste \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x80\x93 2024.ods";
    static inline const std::string kLatin1 = "alt-\xe9t\xe9.ods";
    static inline const std::string kInLatin1Folder = "\xe4rchiv/x.ods";

    tsl::test::TempTree tree_;
    QList<QByteArray> rawPaths_;
};

TEST_F(AwkwardNames, FolderIsListedInFullByteForByte) {
    const RawRun listed = runRaw({"--list-files", "--null", tsl::encodeFileName(tree_.root())});
    ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
    QList<QByteArray> got = listed.out.split('\0');
    got.removeAll(QByteArray());
    std::sort(got.begin(), got.end());
    QList<QByteArray> want = rawPaths_;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

// Names that are not UTF-8 come in the order of their bytes, as every other name, whatever
// order the folder holds them in.
TEST(FileNameOrder, NamesThatAreNotUtf8AreListedInByteOrder) {
    tsl::test::TempTree tree;
    for (const char* name : {"\xfe.ods", "\xfd.ods", "\xff.ods", "z.ods", "\xc3\xa9.ods"}) {
        tree.file(name);
    }
    const QByteArray root = tsl::encodeFileName(tree.root());
    const RawRun listed = runRaw({"--list-files", "--null", root});
    ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
    QByteArray want;
    for (const char* name : {"z.ods", "\xc3\xa9.ods", "\xfd.ods", "\xfe.ods", "\xff.ods"}) {
        want += root + '/' + name + '\0';
    }
    EXPECT_EQ(listed.out, want);
}

TEST_F(AwkwardNames, FolderIsReadInFullWithoutALocale) {
    const RawRun run = runRaw({"--format", "jsonl", tsl::encodeFileName(tree_.root())});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    QSet<QString> addresses;
    QSet<QByteArray> paths;
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        // Bytes that are not UTF-8 come as \udcXX escapes, which give them back.
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        addresses.insert(record.value(QStringLiteral("address")).toString().toLower());
        paths.insert(tsl::encodeFileName(record.value(QStringLiteral("path")).toString()));
    }
    EXPECT_EQ(addresses, expectedAddresses());
    for (const QByteArray& path : paths) {
        EXPECT_TRUE(rawPaths_.contains(path)) << path.toStdString();
    }
    EXPECT_TRUE(run.out.contains("\\udce9")) << run.out.toStdString();
}

TEST_F(AwkwardNames, ListRoundTripsThroughFilesFromAndArguments) {
    const RawRun listed = runRaw({"--list-files", tsl::encodeFileName(tree_.root())});
    ASSERT_EQ(listed.status, 0);
    const RawRun fromList = runRaw({"--files-from", "-"}, listed.out);
    EXPECT_EQ(fromList.status, 0) << fromList.err.toStdString();
    EXPECT_EQ(lowerLines(fromList.out), expectedAddresses());

    const RawRun fromArguments = runRaw(rawPaths_);
    EXPECT_EQ(fromArguments.status, 0) << fromArguments.err.toStdString();
    EXPECT_EQ(lowerLines(fromArguments.out), expectedAddresses());
}

TEST_F(AwkwardNames, CsvHoldsTheBytesAndMessagesEscapeThem) {
    const QByteArray latin1 = rawPaths_.at(1);
    const QByteArray missing = tsl::encodeFileName(tree_.root()) + "/gone-\xe9.ods";
    const RawRun run = runRaw({"--format", "csv", latin1, missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("," + latin1 + ",")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("gone-\\xe9.ods")) << run.err.toStdString();
}

}  // namespace

// A neighbour's file name may carry terminal controls (clear the screen, set the title, ring)
// and %N: in a message and in --stats both come out as text, the name as it is.
TEST(ControlNames, MessagesAndStatsShowThemEscaped) {
    tsl::test::TempTree tree;
    const std::string readable = "title\x1b]0;pwned\x07%1.ods";
    const std::string damaged = "clear\x1b[2J\nfake line%2.ods";
    tree.file(readable, fileBytes(fixture("small.ods")).toStdString());
    tree.file(damaged, "not a workbook");
    const QByteArray root = tsl::encodeFileName(tree.root());
    const RawRun run = runRaw({"--stats", root + '/' + QByteArray::fromStdString(readable),
                               root + '/' + QByteArray::fromStdString(damaged)});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_FALSE(run.out.isEmpty());
    for (const char control : {'\x1b', '\x07'}) {
        EXPECT_FALSE(run.err.contains(control)) << run.err.toStdString();
    }
    EXPECT_TRUE(run.err.contains("1/2 " + root + "/title\\x1b]0;pwned\\a%1.ods: sheets "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("2/2 " + root + "/clear\\x1b[2J\\nfake line%2.ods: failed, "))
        << run.err.toStdString();
    // The name's line break never starts a line of its own.
    for (const QByteArray& line : run.err.split('\n')) {
        EXPECT_FALSE(line.startsWith("fake line")) << run.err.toStdString();
    }
}
