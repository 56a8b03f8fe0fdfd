/*
 * Builds zip archives of uncompressed entries for tests. crc32Of gives the checksum each entry
 * records. writeStoredZip assembles everything in memory and writes the file once: each local
 * header with its data, then a central directory pointing back at those headers, then the end
 * record. packFolder collects a folder's files, applies placeholder substitutions, orders them and
 * hands them to writeStoredZip.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tsl::test {

inline uint32_t crc32Of(const QByteArray& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected CRC-32 step: 0u - (crc & 1u) is all ones when the low bit is set and zero
            // otherwise, so the polynomial is xored in only for odd values, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Writes a zip archive of uncompressed entries (what ODF and OOXML packages are), in the
// order given.
inline bool writeStoredZip(const QString& path,
                           const std::vector<std::pair<QString, QByteArray>>& entries) {
    QByteArray out;
    QByteArray directory;
    // Zip fields are little-endian, so 0x0403 is written as 03 then 04.
    auto put16 = [](QByteArray& b, uint32_t v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>((v >> 8) & 0xFF));
    };
    auto put32 = [&](QByteArray& b, uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    for (const auto& [name, data] : entries) {
        const QByteArray file = name.toUtf8();
        const uint32_t crc = crc32Of(data);
        const auto size = static_cast<uint32_t>(data.size());
        // Taken before the local header is appended, so the central directory entry can point at
        // that header's start.
        const auto offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034b50);
        for (uint32_t v : {20u, 0u, 0u, 0u, 0x21u}) {  // version, flags, stored, time, date
            put16(out, v);
        }
        put32(out, crc);
        put32(out, size);
        // Compressed and uncompressed sizes are equal because entries are stored uncompressed.
        put32(out, size);
        put16(out, static_cast<uint32_t>(file.size()));
        put16(out, 0);
        out.append(file).append(data);

        put32(directory, 0x02014b50);
        // Version made by and version needed, then flags, method, time and date, matching the
        // local header.
        for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0x21u}) {
            put16(directory, v);
        }
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<uint32_t>(file.size()));
        for (int i = 0; i < 4; ++i) {  // extra, comment, disk, internal attributes
            put16(directory, 0);
        }
        // External attributes.
        put32(directory, 0);
        put32(directory, offset);
        directory.append(file);
    }
    // The directory follows every entry's data, and the end record gives its offset and size.
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    // Disk numbers are zero: the archive is a single part.
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    QFile f(path);
    // False if the file cannot be opened or the write comes up short.
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// Packs the files under folder into a zip at path ("mimetype" first, as ODF asks), with each
// placeholder key replaced by its value.
inline bool packFolder(const QString& folder, const QString& path,
                       const QMap<QByteArray, QByteArray>& placeholders) {
    std::vector<std::pair<QString, QByteArray>> entries;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            // One unreadable file abandons the whole pack, and nothing is written.
            return false;
        }
        QByteArray data = f.readAll();
        // Replacements run in the map's key order, each one on the result of those before it.
        for (auto p = placeholders.cbegin(); p != placeholders.cend(); ++p) {
            data.replace(p.key(), p.value());
        }
        entries.emplace_back(QDir(folder).relativeFilePath(file), data);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const bool am = a.first == QLatin1String("mimetype");
        const bool bm = b.first == QLatin1String("mimetype");
        // mimetype sorts ahead of everything; other entries sort by path.
        return am != bm ? am : a.first < b.first;
    });
    return writeStoredZip(path, entries);
}

}  // namespace tsl::test
