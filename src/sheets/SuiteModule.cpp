/*
 * Loads the bridge library once, on first use, and hands out the suites its exported maker makes.
 * When the library cannot be loaded, each suite handed out is one whose connect throws the reason,
 * so the failure shows up where a connection is tried.
 */
#include "sheets/SuiteModule.h"

#include "common/Paths.h"
#include "sheets/SuiteError.h"

#include <QFile>

#include <dlfcn.h>

namespace tsl {

namespace {

class UnloadableSuite final : public OfficeSuite {
public:
    explicit UnloadableSuite(QString reason) : reason_(std::move(reason)) {}
    // Throwing SuiteError makes a missing bridge look to callers like any other failed connection.
    std::unique_ptr<ServiceManager> connect() override { throw SuiteError(reason_); }
    void shutdown() override {}

private:
    QString reason_;
};

struct LoadedModule {
    SuiteMaker make = nullptr;
    QString problem;
};

QString bridgeProblem(const QString& what) {
    return QStringLiteral("The part of the program that talks to LibreOffice ") + what;
}

LoadedModule loadModule() {
    LoadedModule loaded;
    const QString path = libFile(QString::fromLatin1(kSuiteModuleFile));
    // Never unloaded: the suites it makes live until the program ends.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        loaded.problem = bridgeProblem(QStringLiteral("could not be loaded: %1")
                                           .arg(why ? QString::fromLocal8Bit(why) : path));
        return loaded;
    }
    void* entry = ::dlsym(handle, kSuiteMakerSymbol);
    if (entry == nullptr) {
        loaded.problem = bridgeProblem(QStringLiteral("is of another build: %1").arg(path));
        return loaded;
    }
    // The exported symbol is a function that returns the maker; it is called once here, and its
    // result serves every later suite.
    loaded.make = reinterpret_cast<SuiteMaker (*)()>(entry)();
    return loaded;
}

const LoadedModule& module() {
    // Function-local static: the load runs once, is thread-safe, and a failed load is not retried.
    static const LoadedModule loaded = loadModule();
    return loaded;
}

}  // namespace

std::unique_ptr<OfficeSuite> createModuleSuite() {
    const LoadedModule& loaded = module();
    if (loaded.make == nullptr) {
        return std::make_unique<UnloadableSuite>(loaded.problem);
    }
    return loaded.make();
}

std::unique_ptr<SuitePool> createModuleSuitePool(int count) {
    return poolOf(count, &createModuleSuite);
}

}  // namespace tsl
