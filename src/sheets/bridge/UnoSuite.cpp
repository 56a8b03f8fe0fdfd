#include "sheets/bridge/UnoSuite.h"

#include "common/ErrorReport.h"
#include "common/Resources.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "sheets/SuitePool.h"
#include "sheets/bridge/InSuiteReader.h"
#include "sheets/bridge/RemoteDocument.h"
#include "sheets/bridge/SuiteComponent.h"
#include "sheets/bridge/UnoBootstrap.h"
#include "sheets/bridge/UnoSession.h"
#include "sheets/process/StagedFile.h"
#include "sheets/process/SuiteLocator.h"
#include "sheets/process/SuiteMemory.h"
#include "sheets/process/SuitePipe.h"
#include "sheets/process/SuiteSpawner.h"

#include <QFileInfo>

#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace tsl::uno {

namespace css = ::com::sun::star;
using css::uno::Reference;

namespace {

constexpr int kExitRestartAfterProfileCreated = 81;
constexpr std::chrono::milliseconds kFirstPause(2);
constexpr std::chrono::milliseconds kLongestPause(25);
// How often the suite's memory is looked at while it works for us.
constexpr std::chrono::milliseconds kMemoryProbePeriod(100);

// What happened to a suite that is installed but did not come up, and which one it was.
QString notAnswering(const QString& binary, const QString& what) {
    return QStringLiteral("LibreOffice (%1) did not start: %2").arg(binary, what);
}

QString endedAtStart(const QString& binary, int code) {
    if (code > 128) {
        const char* name = sigabbrev_np(code - 128);
        return notAnswering(
            binary,
            QStringLiteral("it was ended by signal %1%2 at start-up")
                .arg(code - 128)
                .arg(name ? QStringLiteral(" (SIG%1)").arg(QLatin1String(name)) : QString()));
    }
    return notAnswering(binary,
                        QStringLiteral("it ended at start-up with exit status %1").arg(code));
}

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
    if (profile_) {
        profile_->clearTemp();
    }
}

void UnoSuite::abort() noexcept {
    aborted_ = true;
    // A start in progress sees the flag once its process exists (see startOnce).
    SuiteProcess::killGroup(group_.load());
}

void UnoSuite::interrupt() noexcept {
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
    const int64_t restartAfter =
        settings::readPositive(QString::fromLatin1(settings::kRestartAfterFiles),
                               settings::kRestartAfterFilesDefault, 1, 1000000);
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
            if (outOfResourcesInFlight()) {
                throw;  // the run's, not this file's
            }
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
    return resident > (suiteMemoryLimitMB(suiteCountSetting()) << 20) / 2 ||
           resident > startedWith_ + kGrowthBytes;
}

void UnoSuite::start() {
    shutdown();
    const QString binary = locateSuiteBinary();
    if (binary.isEmpty()) {
        QString namedIn;
        const QString named = namedSuite(&namedIn);
        if (!named.isEmpty() && !QFileInfo::exists(named)) {
            // Named by the user, so not "not installed": the setting is what is wrong.
            const QString setting = namedIn == QLatin1String("TESSALOOM_SOFFICE")
                                        ? QStringLiteral("The environment variable %1").arg(namedIn)
                                        : QStringLiteral("The setting %1").arg(namedIn);
            throw SuiteError(QStringLiteral("%1 names %2, which does not exist: name LibreOffice's "
                                            "soffice or the folder that holds soffice.bin.")
                                 .arg(setting, named));
        }
        if (!named.isEmpty()) {
            // Something is there, but not a suite we can start: say what, not "not installed".
            throw SuiteError(QStringLiteral("%1 (%2) is not LibreOffice: neither it nor the "
                                            "folder it is in holds soffice.bin.")
                                 .arg(named, namedIn));
        }
        throw SuiteNotFoundError(QStringLiteral("LibreOffice (soffice.bin) was not found."));
    }
    const QString programFolder = QFileInfo(binary).absolutePath();
    // What runs of ours ended by a crash or SIGKILL left: once per program.
    static std::once_flag swept;
    std::call_once(swept, [] {
        removeStaleSuiteSockets();
        SuiteProfile::removeStaleLocks();
    });
    if (!profile_) {
        profile_ = std::make_unique<SuiteProfile>();
    }
    StagedFile::clear(stagingFolderOf(*profile_));
    profile_->clearTemp();  // a run killed before it could
    try {
        startOnce(binary, programFolder);
    } catch (const SuitePipeTakenError&) {
        throw;  // another user's doing: a fresh profile would change nothing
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
        suiteMemoryLimitMB(suiteCountSetting()), stagingFolderOf(*profile_)};

    // A fresh profile makes the first start end with 81 at once: start it once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString pipe = newSuitePipeName();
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
        const auto deadline = std::chrono::steady_clock::now() + bound;
        const QString socket = process_.pipeSocket();
        bool exitedForRestart = false;
        auto pause = kFirstPause;
        for (;;) {
            // Used only once the socket is there, ours, and answered by our suite: the bridge
            // is made over the very connection that was checked.
            PipeCheck check = checkSuitePipe(socket, process_.pid());
            if (check.state == PipeState::Foreign) {
                // Never used. Only where the system gives the suite no folder of its own can
                // another user get there first, and one who watches for the name always
                // does: a start under a new name would fare no better.
                process_.kill();
                throw SuitePipeTakenError(notAnswering(binary, check.reason));
            }
            if (check.state == PipeState::Ours) {
                try {
                    const pid_t group = process_.pid();
                    watchdog_->arm(bound, [group] { SuiteProcess::killGroup(group); });
                    const Reference<css::uno::XComponentContext> remote =
                        remoteContextOver(local, check.connection.release(), socket);
                    const bool expired = watchdog_->disarm() != Watchdog::Trip::None;
                    if (remote.is() && !expired) {
                        session_ = std::make_shared<Session>(remote, remote->getServiceManager(),
                                                             process_.pid(), watchdog_, limits);
                        process_.adoptSocketFiles(socketFilesBoundBy(process_.pid()));
                        return;
                    }
                } catch (const css::uno::Exception& e) {
                    watchdog_->disarm();
                    if (!process_.alive()) {
                        // Handled below like any early end.
                    } else if (std::chrono::steady_clock::now() >= deadline) {
                        const QString text = toQString(e.Message);
                        process_.kill();
                        throw SuiteError(notAnswering(binary, text));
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
                        QStringLiteral("LibreOffice (%1) was not started: its network filter "
                                       "or file rules could not be applied.")
                            .arg(binary));
                }
                throw SuiteError(endedAtStart(binary, code));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                process_.kill();
                throw SuiteError(notAnswering(
                    binary, QStringLiteral("no answer within %1 seconds (StartTimeoutSeconds)")
                                .arg(bound.count() / 1000.0)));
            }
            // Bounded polling: quick while the suite usually comes up, then backing off.
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, kLongestPause);
        }
        if (!exitedForRestart) {
            break;
        }
    }
    throw SuiteError(notAnswering(binary, QStringLiteral("it ended at start-up again and again")));
}

}  // namespace tsl::uno
