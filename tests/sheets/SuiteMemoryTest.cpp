// The memory bound of a suite: shared by the pool by default, and never a number that
// overflows once made bytes.
#include "sheets/SuitePool.h"
#include "sheets/process/SuiteMemory.h"
#include "support/AsNobody.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Physical memory in MiB: the page count times the page size is bytes, and shifting right by 20
// turns bytes into MiB; 4194304 pages of 4096 bytes give 16384.
int64_t machineMB() {
    return (static_cast<int64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE)) >> 20;
}

// The memory there is: the machine's, or our control group's limit where that is lower.
int64_t availableMB() {
    // With no limit found, cgroupMemoryLimitBytes() yields 0, as the cases below expect, so group
    // is 0 and the machine's memory is taken whole.
    const int64_t group = tsl::cgroupMemoryLimitBytes() >> 20;
    return group > 0 ? std::min(group, machineMB()) : machineMB();
}

// Expects availableMemoryMB() to match this test's own reckoning. Then, for 1, 2 and 4 suites, the
// per-suite bound must be a quarter of that memory divided among the suites, but never below
// kSuiteMemoryDefaultFloorMB; 16384 MiB with 2 suites gives 16384 / 4 / 2 = 2048.
TEST(SuiteMemory, DefaultIsAQuarterOfTheMemoryForTheWholePool) {
    tsl::test::TempSettings settings;
    EXPECT_EQ(tsl::availableMemoryMB(), availableMB());
    for (const int suites : {1, 2, 4}) {
        tsl::settings::write(QStringLiteral("Suites"), QString::number(suites));
        // The streamed suites value names the failing count in the message.
        EXPECT_EQ(tsl::suiteMemoryLimitMB(tsl::suiteCountSetting()),
                  std::max(availableMB() / 4 / suites, tsl::kSuiteMemoryDefaultFloorMB))
            << suites;
    }
}

// 8796093022208 MiB is 2^43 MiB, and shifted left by 20 it would be 2^63 bytes, one past the
// largest int64_t. The setting must be cut down to the memory there is instead.
TEST(SuiteMemory, HugeSettingIsTheMemoryThereIs) {
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QStringLiteral("8796093022208"));
    const int64_t limit = tsl::suiteMemoryLimitMB(tsl::suiteCountSetting());
    EXPECT_EQ(limit, availableMB());
    // A positive result after the shift shows that the clamped bound turns into bytes without
    // overflowing.
    EXPECT_GT(limit << 20, int64_t{0});
}

// A 1 MiB setting is raised to kSuiteMemoryMinimumMB rather than kept.
TEST(SuiteMemory, TinySettingIsTheMinimum) {
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("SuiteMemoryLimitMB"), QStringLiteral("1"));
    EXPECT_EQ(tsl::suiteMemoryLimitMB(tsl::suiteCountSetting()), tsl::kSuiteMemoryMinimumMB);
}

// ---- The control group's memory limit ----

namespace cgroup {

// One control group layout: the texts for the cgroup and mountinfo files written into a temporary
// proc folder, files placed under a temporary root, and the limit in bytes expected, with 0 for
// none.
struct Case {
    const char* name;
    const char* cgroup;                                      // /proc/self/cgroup
    const char* mountinfo;                                   // /proc/self/mountinfo
    std::vector<std::pair<const char*, const char*>> files;  // under the mount root
    int64_t expected;
};

// Pure cgroup2 mounted at /sys/fs/cgroup; in mountinfo the fifth field is the mount point and the
// filesystem type follows the " - ".
constexpr const char* kV2Mount =
    "24 30 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
    "30 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";
// v1 layout: a tmpfs at /sys/fs/cgroup with separate memory and pids hierarchies under it, and
// only the memory one lists "memory" among its options.
constexpr const char* kV1Mount =
    "31 24 0:28 / /sys/fs/cgroup ro,nosuid - tmpfs tmpfs ro,mode=755\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:14 - cgroup cgroup rw,memory\n"
    "36 31 0:33 / /sys/fs/cgroup/pids rw,relatime shared:15 - cgroup cgroup rw,pids\n";
// What a v1 memory.limit_in_bytes holds with no limit. The V1 cases expect 0 where every file on
// the way up holds it.
constexpr const char* kV1NoLimit = "9223372036854771712\n";

class Limit : public ::testing::TestWithParam<Case> {};

// Writes the case's files into two temporary folders and passes them as the proc folder and the
// filesystem root, so no real /proc or /sys is read.
TEST_P(Limit, IsTheLowestOnTheWayUp) {
    const Case& c = GetParam();
    QTemporaryDir proc;
    QTemporaryDir root;
    // The folders are made first, because case paths such as
    // /sys/fs/cgroup/user.slice/job/memory.max need their whole chain. A failing ASSERT here
    // returns only from the lambda.
    const auto write = [](const QString& path, const char* text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(text);
    };
    write(proc.filePath("cgroup"), c.cgroup);
    write(proc.filePath("mountinfo"), c.mountinfo);
    for (const auto& [path, text] : c.files) {
        // Case paths start with '/', so plain concatenation places them under the temporary root.
        write(root.path() + QString::fromUtf8(path), text);
    }
    EXPECT_EQ(tsl::cgroupMemoryLimitBytes(proc.path(), root.path()), c.expected);
}

// Each limit is the lowest found from the group up to the mount root: 1 GiB below "max", and 512
// MiB above "max". v1 reads only the memory hierarchy, so the pids file holding 1 is ignored. A
// mount whose root is the group itself is read at the mount point. "\040" decodes to a space. In
// the hybrid case the limit comes from the v1 memory hierarchy. Empty files give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Limit,
    ::testing::Values(
        Case{"V2LimitOnOurGroup",
             "0::/user.slice/job\n",
             kV2Mount,
             {{"/sys/fs/cgroup/user.slice/job/memory.max", "1073741824\n"},
              {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
             int64_t{1} << 30},
        Case{"V2LowerLimitAbove",
             "0::/user.slice/job\n",
             kV2Mount,
             {{"/sys/fs/cgroup/user.slice/job/memory.max", "max\n"},
              {"/sys/fs/cgroup/user.slice/memory.max", "536870912\n"}},
             int64_t{512} << 20},
        Case{"V2NoLimit",
             "0::/user.slice/job\n",
             kV2Mount,
             {{"/sys/fs/cgroup/user.slice/job/memory.max", "max\n"},
              {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
             0},
        Case{"V2ContainerSeesItsGroupAsTheTop",
             "0::/\n",
             kV2Mount,
             {{"/sys/fs/cgroup/memory.max", "2147483648\n"}},
             int64_t{2} << 30},
        Case{"V1SlurmJob",
             "5:pids:/slurm/uid_1/job_7\n4:memory:/slurm/uid_1/job_7\n",
             kV1Mount,
             {{"/sys/fs/cgroup/memory/slurm/uid_1/job_7/memory.limit_in_bytes", "4294967296\n"},
              {"/sys/fs/cgroup/memory/slurm/uid_1/memory.limit_in_bytes", kV1NoLimit},
              {"/sys/fs/cgroup/memory/slurm/memory.limit_in_bytes", kV1NoLimit},
              {"/sys/fs/cgroup/memory/memory.limit_in_bytes", kV1NoLimit},
              {"/sys/fs/cgroup/pids/slurm/uid_1/job_7/memory.limit_in_bytes", "1\n"}},
             int64_t{4} << 30},
        Case{"V1NoLimit",
             "4:memory:/user.slice\n",
             kV1Mount,
             {{"/sys/fs/cgroup/memory/user.slice/memory.limit_in_bytes", kV1NoLimit},
              {"/sys/fs/cgroup/memory/memory.limit_in_bytes", kV1NoLimit}},
             0},
        Case{"V1ContainerMountedAtItsGroup",
             "4:memory:/docker/abc\n",
             "35 31 0:32 /docker/abc /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n",
             {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", "3221225472\n"}},
             int64_t{3} << 30},
        Case{"MountPointWithASpace",
             "0::/job\n",
             "30 24 0:26 / /sys/fs/cgroup\\040two rw - cgroup2 cgroup2 rw\n",
             {{"/sys/fs/cgroup two/job/memory.max", "805306368\n"}},
             int64_t{768} << 20},
        Case{"HybridMemoryOnV1",
             "4:memory:/a\n0::/a\n",
             "30 24 0:26 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
             "35 31 0:32 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n",
             {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", "1610612736\n"}},
             int64_t{1536} << 20},
        Case{"NothingToRead", "", "", {}, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// In a real control group with a memory limit (made here for a child process; needs root):
// the default bound is a quarter of that limit.
TEST(SuiteMemory, DefaultFollowsTheLimitOfTheControlGroupWeRunIn) {
    // Making a control group and setting its limit needs root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a control group needs root";
    }
    // Our memory group: v1's memory hierarchy, else v2's (where a child can have a limit).
    QString folder;
    // Filled from the parsing below; folder stays empty when neither a v1 memory hierarchy nor a
    // v2 tree is found.
    QString limitFile;
    QFile self(QStringLiteral("/proc/self/cgroup"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    // Each line is "id:controllers:path". A v1 line listing memory sets the folder whenever the v1
    // memory root exists, whichever line comes first. A "0::" line is used only while no folder is
    // set and cgroup.controllers exists at the v2 root.
    for (const QByteArray& line : self.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() == 3 && parts[1].split(',').contains("memory") &&
            QFile::exists(QStringLiteral("/sys/fs/cgroup/memory/memory.limit_in_bytes"))) {
            folder = QStringLiteral("/sys/fs/cgroup/memory") + QString::fromUtf8(parts[2]);
            limitFile = QStringLiteral("memory.limit_in_bytes");
        } else if (parts.size() == 3 && parts[0] == "0" && folder.isEmpty() &&
                   QFile::exists(QStringLiteral("/sys/fs/cgroup/cgroup.controllers"))) {
            folder = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(parts[2]);
            limitFile = QStringLiteral("memory.max");
        }
    }
    // Named with our pid, so runs in different processes make different groups.
    const QString group = folder + QStringLiteral("/tessaloom-memory-test-%1").arg(::getpid());
    // mkdir fails where the group exists, the path is not writable or no folder was found; any of
    // these skips the test.
    if (folder.isEmpty() || !QDir().mkdir(group)) {
        GTEST_SKIP() << "no control group can be made here";
    }
    // 1200 MiB in bytes: 1200 << 20 = 1258291200.
    constexpr int64_t kLimit = int64_t{1200} << 20;
    const auto writeTo = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
    };
    // The group this test made is removed before skipping, so a failed write leaves nothing
    // behind.
    if (!writeTo(group + QLatin1Char('/') + limitFile, QByteArray::number(kLimit))) {
        QDir().rmdir(group);
        GTEST_SKIP() << "no memory limit can be set on " << group.toStdString();
    }
    tsl::test::TempSettings settings;
    tsl::settings::write(QStringLiteral("Suites"), QStringLiteral("1"));
    // The lambda moves the process that runs it into the group by writing its pid to cgroup.procs.
    // It returns the limit seen and the per-suite bound as text, or a single word when the move
    // fails.
    const auto seen = tsl::test::inChildAs(::getuid(), ::getgid(), [&] {
        if (!writeTo(group + QStringLiteral("/cgroup.procs"), QByteArray::number(::getpid()))) {
            return QStringList{QStringLiteral("not moved")};
        }
        return QStringList{QString::number(tsl::cgroupMemoryLimitBytes()),
                           QString::number(tsl::suiteMemoryLimitMB(tsl::suiteCountSetting()))};
    });
    // Removed before the assertions, so a failing check still leaves no group.
    QDir().rmdir(group);
    ASSERT_TRUE(seen.has_value());
    // Two entries tell success apart from "not moved", and the joined text shows which word came
    // back.
    ASSERT_EQ(seen->size(), 2) << seen->join(' ').toStdString();
    EXPECT_EQ(seen->at(0).toLongLong(), kLimit);
    // With Suites at 1, the bound is the lower of 1200 MiB and the machine's MiB, divided by 4; on
    // a machine above 1200 MiB that is 300.
    EXPECT_EQ(seen->at(1).toLongLong(), std::min(kLimit >> 20, machineMB()) / 4);
}

}  // namespace cgroup

}  // namespace
