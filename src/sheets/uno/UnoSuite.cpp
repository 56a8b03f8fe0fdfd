#include "sheets/uno/UnoSuite.h"

#include "common/ErrorReport.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "sheets/StagedFile.h"
#include "sheets/SuiteLocator.h"
#include "sheets/SuiteMemory.h"
#include "sheets/SuiteSpawner.h"
#include "sheets/uno/InSuiteReader.h"
#include "sheets/uno/SuiteComponent.h"
#include "sheets/uno/UnoBootstrap.h"
#include "sheets/uno/UnoObjects.h"
#include "sheets/uno/UnoSession.h"

#include <QFileInfo>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace {

constexpr int kExitRestartAfterProfileCreated = 81;
constexpr std::chrono::milliseconds kPollInterval(2);
constexpr int kPollsPerBlindTry = 10;
// How often the suite's memory is looked at while it works for us.
constexpr std::chrono::milliseconds kMemoryProbePeriod(100);

// Numbers the pipes of all our suites: suites of a pool must never share one.
std::atomic<int> starts = 0;

QString stagingFolderOf(const SuiteProfile& profile) {
    return QFileInfo(profile.folder()).absoluteFilePath() + QStringLiteral("/stage");
}

}  // namespace

UnoSuite::UnoSuite(Reading reading) : reading_(reading), watchdog_(std::make_shared<Watchdog>()) {}

UnoSuite::~UnoSuite() {
    shutdown();
}

void UnoSuite::shutdown() {
    group_ = 0;
    reader_.reset();
    readerLookedFor_ = false;
    if (session_) {
        session_->markDead();
        session_.reset();
    }
    process_.kill();
}

void UnoSuite::abort() noexcept {
    aborted_ = true;
    // A start in progress sees the flag once its process exists (see startOnce).
    SuiteProcess::killGroup(group_.load());
}

bool UnoSuite::usable() {
    // A crashed or killed suite shows in its exit status; a hung one trips the watchdog and
    // marks the session dead. Neither needs a round trip to find out.
    return session_ && !session_->dead() && process_.alive();
}

std::unique_ptr<ServiceManager> UnoSuite::connect() {
    startForNextFile();
    return makeServiceManager(session_);
}

void UnoSuite::startForNextFile() {
    if (aborted_) {
        throw SuiteError(QStringLiteral("The program is ending."));
    }
    // A fresh suite between files once it has grown (see grownTooMuch); the count is only a
    // backstop: small files leave its memory, handles and threads flat for thousands of files,
    // and each start costs as much as thirty small files.
    const int64_t restartAfter = settings::readPositive(
        QString::fromLatin1(settings::kRestartAfterFiles), settings::kRestartAfterFilesDefault);
    if (!usable() || filesSinceStart_ >= restartAfter || grownTooMuch()) {
        start();
    }
    ++filesSinceStart_;
}

InSuiteReader* UnoSuite::inSuiteReader() {
    if (!readerLookedFor_) {
        readerLookedFor_ = true;
        reader_ = InSuiteReader::create(session_);
    }
    return reader_.get();
}

void UnoSuite::readFile(const QString& path, ReadSink& sink) {
    lastReadInSuite_ = false;
    if (reading_ == Reading::InSuite) {
        try {
            startForNextFile();
        } catch (...) {
            throw ReadFailure(118, describeCurrentException());
        }
        if (sink.stopRequested()) {
            throw ReadStopped{};
        }
        InSuiteReader* reader = inSuiteReader();
        lastReadInSuite_ = reader != nullptr;
        if (reader && reader->read(path, sink)) {
            return;
        }
        lastReadInSuite_ = false;
        --filesSinceStart_;  // counted again below
    }
    OfficeSuite::readFile(path, sink);
}

bool UnoSuite::grownTooMuch() const {
    // Between files. What a suite keeps after closing a big workbook it seldom gives back:
    // a fresh one leaves the next file all of its bound, and keeps a long run's memory flat.
    constexpr int64_t kGrowthBytes = int64_t{512} << 20;
    const int64_t resident = residentBytes(process_.pid());
    return resident > (suiteMemoryLimitMB() << 20) / 2 || resident > startedWith_ + kGrowthBytes;
}

void UnoSuite::start() {
    shutdown();
    const QString binary = locateSuiteBinary();
    if (binary.isEmpty()) {
        throw SuiteError(QStringLiteral("The office suite (soffice.bin) was not found."));
    }
    const QString programFolder = QFileInfo(binary).absolutePath();
    if (!profile_) {
        profile_ = std::make_unique<SuiteProfile>();
    }
    StagedFile::clear(stagingFolderOf(*profile_));
    try {
        startOnce(binary, programFolder);
    } catch (const SuiteError&) {
        if (aborted_) {
            throw;  // killed on purpose: the profile is fine
        }
        // A profile spoiled by a killed suite: start over from a fresh one.
        shutdown();
        profile_->wipe();
        startOnce(binary, programFolder);
    }
    filesSinceStart_ = 0;
    startedWith_ = residentBytes(process_.pid());
}

void UnoSuite::startOnce(const QString& binary, const QString& programFolder) {
    const auto bound = settings::readSeconds(QString::fromLatin1(settings::kStartTimeoutSeconds),
                                             settings::kStartTimeoutDefault);
    const Session::Limits limits{
        settings::readSeconds(QString::fromLatin1(settings::kLoadTimeoutSeconds),
                              settings::kLoadTimeoutDefault),
        suiteMemoryLimitMB(), stagingFolderOf(*profile_)};

    // A fresh profile makes the first start end with 81 at once: start it once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString pipe = QStringLiteral("tessaloom-pipe-%1-%2").arg(::getpid()).arg(++starts);
        profile_->markVersionSeen(programFolder);
        const QStringList more = reading_ == Reading::InSuite
                                     ? readerRegistrationArguments(programFolder)
                                     : QStringList();
        // Our reader's files are read by the suite, wherever they are installed.
        const QStringList readable =
            more.isEmpty() ? QStringList()
                           : QStringList{QFileInfo(readerRegistrationFile()).absolutePath()};
        const QString profileDir = QFileInfo(profile_->folder()).absoluteFilePath();
        onSpawnerThread([&] { process_.start(binary, profileDir, pipe, more, readable); });
        group_ = process_.pid();
        if (aborted_) {  // abort() may have run before the group was known
            process_.kill();
            throw SuiteError(QStringLiteral("The program is ending."));
        }
        // Past its memory bound a suite is ended like a hung one, whatever it was doing.
        const pid_t suitePid = process_.pid();
        const int64_t limitBytes = limits.memoryLimitMB << 20;
        watchdog_->setProbe(kMemoryProbePeriod, [suitePid, limitBytes] {
            return residentBytes(suitePid) > limitBytes;
        });
        // Our own side of UNO comes up while the suite starts.
        const Reference<css::uno::XComponentContext> local = localContext(programFolder);
        const OUString url = toOUString(
            QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
        const auto deadline = std::chrono::steady_clock::now() + bound;
        const QString socket = SuiteProcess::pipeSocketPath(pipe);
        bool exitedForRestart = false;
        for (int round = 0;; ++round) {
            // Polled finely, since every start waits here; a connection is tried only once
            // the pipe's socket is there (and now and then regardless, should it live elsewhere).
            const bool tryNow = round % kPollsPerBlindTry == 0 || QFileInfo::exists(socket);
            if (tryNow) {
                try {
                    Reference<css::bridge::XUnoUrlResolver> resolver =
                        css::bridge::UnoUrlResolver::create(local);
                    const pid_t group = process_.pid();
                    watchdog_->arm(bound, [group] { SuiteProcess::killGroup(group); });
                    Reference<css::uno::XComponentContext> remote(resolver->resolve(url),
                                                                  UNO_QUERY);
                    const bool expired = watchdog_->disarm() != Watchdog::Trip::None;
                    if (remote.is() && !expired) {
                        session_ = std::make_shared<Session>(remote, remote->getServiceManager(),
                                                             process_.pid(), watchdog_, limits);
                        return;
                    }
                } catch (const css::connection::NoConnectException&) {
                    watchdog_->disarm();
                } catch (const css::uno::Exception& e) {
                    watchdog_->disarm();
                    if (!process_.alive()) {
                        // Handled below like any early end.
                    } else if (std::chrono::steady_clock::now() >= deadline) {
                        process_.kill();
                        throw SuiteError(toQString(e.Message));
                    }
                }
            }
            if (!process_.alive()) {
                const int code = process_.exitCode();
                process_.kill();
                if (code == kExitRestartAfterProfileCreated) {
                    exitedForRestart = true;
                    break;
                }
                if (code == SuiteProcess::kExitNotConfined) {
                    throw SuiteError(
                        QStringLiteral("The office suite was not started: its network filter "
                                       "or file rules could not be applied."));
                }
                throw SuiteError(
                    QStringLiteral("The office suite ended at start-up (status %1).").arg(code));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                process_.kill();
                throw SuiteError(
                    QStringLiteral("The office suite did not answer within %1 seconds.")
                        .arg(bound.count() / 1000.0));
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        if (!exitedForRestart) {
            break;
        }
    }
    throw SuiteError(QStringLiteral("The office suite could not be started."));
}

}  // namespace tsl::uno
