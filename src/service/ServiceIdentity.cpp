/*
 * Builds what decides whether a client may hand its reading to a running service: an identity of
 * the version plus the GNU build id from the program's own ELF notes, and a sorted text of the
 * reading settings with the environment variables that reach the suites. differingSettings turns
 * two such texts into the sorted names that differ.
 */
#include "service/ServiceIdentity.h"

#include "common/Settings.h"
#include "common/SettingsTable.h"

#include <QMap>

#include <cstring>

#include <elf.h>
#include <link.h>

extern char** environ;

namespace tsl::service {

namespace {

// The GNU build id of the program itself (the first object the loader lists).
int findBuildId(dl_phdr_info* info, size_t, void* data) {
    // Returning nonzero stops dl_iterate_phdr, so found stays untouched when the first object has
    // no build id.
    auto* found = static_cast<QString*>(data);
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const ElfW(Phdr)& header = info->dlpi_phdr[k];
        if (header.p_type != PT_NOTE) {
            continue;
        }
        const char* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        const char* end = at + header.p_memsz;
        // Name and description are each padded to four bytes: a description of 20 bytes takes 20,
        // one of 5 takes 8.
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            const char* desc = name + ((note->n_namesz + 3) & ~3U);
            // The four compared bytes take in the name's closing zero; a 20-byte id becomes 40 hex
            // digits.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0 && desc + note->n_descsz <= end) {
                *found = QString::fromLatin1(
                    QByteArray(desc, static_cast<qsizetype>(note->n_descsz)).toHex());
                return 1;
            }
            at = desc + ((note->n_descsz + 3) & ~3U);
        }
    }
    return 1;  // only the program itself
}

bool reachesReading(const char* entry) {
    // The '=' keeps LANG= from also catching LANGUAGE, which is listed on its own.
    static const char* const kNames[] = {"LANG=", "LANGUAGE=", "TZ=", "TESSALOOM_SOFFICE="};
    for (const char* name : kNames) {
        if (std::strncmp(entry, name, std::strlen(name)) == 0) {
            return true;
        }
    }
    return std::strncmp(entry, "LC_", 3) == 0;
}

QMap<QString, QString> linesOf(const QString& text) {
    QMap<QString, QString> lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Of two lines with one name, the later stays.
        lines.insert(line.section(QLatin1Char('='), 0, 0), line);
    }
    return lines;
}

}  // namespace

QString programIdentity(const QString& version) {
    QString buildId;
    dl_iterate_phdr(findBuildId, &buildId);
    return buildId.isEmpty() ? version : QStringLiteral("%1 build %2").arg(version, buildId);
}

QString readingSettings() {
    QStringList lines;
    for (const char* key :
         {settings::kOfficePath, settings::kLoadTimeoutSeconds, settings::kStartTimeoutSeconds,
          settings::kSuiteMemoryLimitMB, settings::kRestartAfterFiles, settings::kSuites}) {
        lines << QStringLiteral("%1=%2").arg(QString::fromLatin1(key),
                                             settings::read(QString::fromLatin1(key)));
    }
    for (char** entry = environ; entry && *entry; ++entry) {
        if (reachesReading(*entry)) {
            lines << QString::fromLocal8Bit(*entry);
        }
    }
    // Sorted so the order of environ leaves the text unchanged.
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

QStringList differingSettings(const QString& ours, const QString& theirs) {
    const QMap<QString, QString> a = linesOf(ours);
    const QMap<QString, QString> b = linesOf(theirs);
    QStringList names;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        // A name missing from theirs gives an empty value, never equal to a line, so it is named
        // here.
        if (b.value(it.key()) != it.value()) {
            names << it.key();
        }
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (!a.contains(it.key())) {
            names << it.key();
        }
    }
    names.sort();
    return names;
}

}  // namespace tsl::service
