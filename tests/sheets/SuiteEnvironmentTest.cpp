// A suite starts with our environment as it is, but for PATH and TMPDIR; bringing up our own
// side of UNO changes nothing in it (suites of a pool are spawned while that happens).
#include "sheets/bridge/UnoBootstrap.h"
#include "sheets/process/SuiteEnvironment.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

const QString kProgramFolder = QStringLiteral(TESSALOOM_SUITE_PROGRAM_DIR);
const QString kTemp = QStringLiteral("/nonexistent/profile/tmp");

std::vector<std::string> ours() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        env.emplace_back(*e);
    }
    return env;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

TEST(SuiteEnvironment, OursWithItsOwnPathAndTemporaryFolder) {
    const std::vector<std::string> env = tsl::suiteEnvironment(kProgramFolder, kTemp);
    std::vector<std::string> expected;
    for (const std::string& e : ours()) {
        if (!startsWith(e, "PATH=") && !startsWith(e, "TMPDIR=")) {
            expected.push_back(e);
        }
    }
    expected.push_back("PATH=" + kProgramFolder.toStdString());
    expected.push_back("TMPDIR=" + kTemp.toStdString());
    EXPECT_EQ(env, expected);
}

TEST(SuiteEnvironment, UnchangedByBringingUpOurSideOfUno) {
    const std::vector<std::string> before = tsl::suiteEnvironment(kProgramFolder, kTemp);
    const std::vector<std::string> oursBefore = ours();

    const auto local = tsl::uno::localContext(kProgramFolder);
    ASSERT_TRUE(local.is());
    // The runtime found the suite's settings without the environment: it makes a service.
    EXPECT_TRUE(css::bridge::BridgeFactory::create(local).is());

    EXPECT_EQ(ours(), oursBefore);
    EXPECT_EQ(tsl::suiteEnvironment(kProgramFolder, kTemp), before);
}

}  // namespace
