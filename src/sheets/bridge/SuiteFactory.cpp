#include "sheets/bridge/SuiteFactory.h"

#include "sheets/SuiteModule.h"

#ifdef TESSALOOM_HAVE_UNO
#include "sheets/bridge/UnoSuite.h"
#endif

namespace tsl {

#ifndef TESSALOOM_HAVE_UNO
namespace {
// Built without the suite's SDK: every connection fails.
class MissingSuite final : public OfficeSuite {
public:
    std::unique_ptr<ServiceManager> connect() override {
        throw SuiteError(QStringLiteral("This build has no office suite support."));
    }
    void shutdown() override {}
};
}  // namespace
#endif

std::unique_ptr<OfficeSuite> createOfficeSuite() {
#ifdef TESSALOOM_HAVE_UNO
    return std::make_unique<uno::UnoSuite>();
#else
    return std::make_unique<MissingSuite>();
#endif
}

std::unique_ptr<SuitePool> createSuitePool(int count) {
    return poolOf(count, &createOfficeSuite);
}

}  // namespace tsl

// What a program that loads this room at run time finds (createModuleSuite()).
extern "C" __attribute__((visibility("default"))) tsl::SuiteMaker tessaloom_suite_maker_v1() {
    return &tsl::createOfficeSuite;
}
