/*
 * Lists each setting the programs know with its key, its default as a person reads it, its meaning
 * and whether the window writes it. The manual pages print this list in its order, and the numeric
 * defaults are formatted from the header's constants, so the printed text follows them.
 */
#include "common/SettingsTable.h"

namespace tsl::settings {

// The list is built anew on each call.
QList<SettingInfo> settingsTable() {
    // QString::number on a double prints the shortest form, so kLoadTimeoutDefault 120.0 becomes
    // "120" and kRestartAfterFilesDefault becomes "1000".
    const auto n = [](auto v) { return QString::number(v); };
    // The first three entries are the only ones with writtenByProgram set: the window's page marks
    // them "Written by the window" and the extract page leaves them out. The Suites default text
    // takes kSuitesMax, so its stated top follows the constant.
    return {
        {QStringLiteral("Extension"), QStringLiteral("ods"),
         QStringLiteral("the extension of the last folder scan, offered by the next one"), true},
        {QStringLiteral("LastFolder"), QString(),
         QStringLiteral("the folder of the last folder scan, where the next one starts"), true},
        {QString::fromLatin1(kSnapshot), QString(),
         QStringLiteral("the sample files, recorded on the first start"), true},
        {QString::fromLatin1(kSnapshotKey), QString::fromLatin1(kSnapshotKeyDefault),
         QStringLiteral("the key the recorded sample files are kept with")},
        {QString::fromLatin1(kSupportAddress), QString::fromLatin1(kSupportAddressDefault),
         QStringLiteral("the address shown in error reports")},
        {QString::fromLatin1(kOfficePath),
         QStringLiteral("found on the PATH or in the usual places"),
         QStringLiteral("the LibreOffice soffice.bin to use (TESSALOOM_SOFFICE comes first)")},
        {QString::fromLatin1(kLoadTimeoutSeconds), n(kLoadTimeoutDefault),
         QStringLiteral("a file whose loading or reading takes longer fails, and the run goes "
                        "on; a value that is not a positive number, or more than a day, means "
                        "a day")},
        {QString::fromLatin1(kStartTimeoutSeconds), n(kStartTimeoutDefault),
         QStringLiteral("how long LibreOffice may take to start")},
        {QString::fromLatin1(kSuiteMemoryLimitMB),
         QStringLiteral("a quarter of the memory there is (the machine's, or the memory limit "
                        "of the control group the program runs in where that is lower: a "
                        "container's, a Slurm task's, a systemd unit's), shared by all "
                        "LibreOffice processes (at least 256 each)"),
         QStringLiteral("the memory each LibreOffice may use, from 64 up to the memory there "
                        "is: a file that needs more, or is larger, fails, and the run goes on "
                        "with a fresh LibreOffice")},
        {QString::fromLatin1(kRestartAfterFiles), n(kRestartAfterFilesDefault),
         QStringLiteral("LibreOffice is restarted between files after that many, at most "
                        "1,000,000 (and once it holds more than half its memory bound)")},
        {QString::fromLatin1(kSuites),
         QStringLiteral("the number of cores, from 1 to %1").arg(kSuitesMax),
         QStringLiteral("how many LibreOffice processes read files side by side")},
        {QString::fromLatin1(kServiceIdleSeconds), n(kServiceIdleDefault),
         QStringLiteral("tessaloom-extract --serve ends, and its LibreOffice processes with it, "
                        "once no run has used it for that long")},
    };
}

}  // namespace tsl::settings
