/*
 * Keeps the list of sample files in the settings store. The full paths are joined with "|", turned
 * into UTF-8 bytes and shifted byte by byte against a repeating key, giving one character per
 * byte. RecordSampleFiles lists the folder and writes the result, and RecordedSampleFiles reads it
 * back. SampleFilesToAdd then picks the recorded paths that are still on disk and absent from a
 * given list.
 */
#include "filelist/SampleSnapshot.h"

#include "common/ErrorReport.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "filelist/AddFolder.h"

#include <QSet>

namespace tsl {

namespace {

QByteArray keyBytes(const QString& key) {
    QByteArray k = key.toUtf8();
    // An empty key would leave the modulo below with nothing to divide by, and a key holding a
    // zero byte is also replaced by the default.
    if (k.isEmpty() || k.contains('\0')) {
        k = QByteArray(settings::kSnapshotKeyDefault);
    }
    return k;
}

}  // namespace

QString SnapshotKey() {
    const QString key = settings::read(QString::fromLatin1(settings::kSnapshotKey));
    return key.isEmpty() ? QString::fromLatin1(settings::kSnapshotKeyDefault) : key;
}

QString EncodeSnapshot(const QString& plain, const QString& key, const SnapshotYield& yield) {
    const QByteArray bytes = plain.toUtf8();
    const QByteArray k = keyBytes(key);
    QString out;
    out.reserve(bytes.size());
    qsizetype p = 0;
    for (const char ch : bytes) {
        if (yield) {
            yield();
        }
        const int c = static_cast<unsigned char>(ch);
        if (c == 0) {
            throw Error(QStringLiteral("The sample file list holds a NUL character."));
        }
        const int kc = static_cast<unsigned char>(k[p]);
        p = (p + 1) % k.size();
        // Each sum stays in 1..255: for byte 200 and key byte 100, the sum of 300 wraps to 45 and
        // never to 0. Every output character is therefore in U+0001..U+00FF.
        int v = c + kc;
        if (v > 255) {
            v -= 255;
        }
        out.append(QChar(static_cast<char16_t>(v)));
    }
    return out;
}

QString DecodeSnapshot(const QString& stored, const QString& key, const SnapshotYield& yield) {
    const QByteArray k = keyBytes(key);
    QByteArray bytes;
    bytes.reserve(stored.size());
    qsizetype p = 0;
    for (const QChar ch : stored) {
        if (yield) {
            yield();
        }
        const int c = ch.unicode();
        if (c < 1 || c > 255) {
            throw Error(QStringLiteral("The recorded sample file list is damaged."));
        }
        const int kc = static_cast<unsigned char>(k[p]);
        p = (p + 1) % k.size();
        // This undoes the wrap: 45 minus 100 is -55, and adding 255 gives back 200.
        int v = c - kc;
        if (v < 1) {
            v += 255;
        }
        bytes.append(static_cast<char>(v));
    }
    return QString::fromUtf8(bytes);
}

QStringList ListSampleFiles(const QString& samplesFolder) {
    QStringList paths;
    for (const QString& name : FindFiles(samplesFolder, QStringLiteral("*.*"))) {
        paths.append(JoinPath(samplesFolder, name));
    }
    return paths;
}

void RecordSampleFiles(const QString& samplesFolder, const SnapshotYield& yield) {
    const QString plain = ListSampleFiles(samplesFolder).join(QLatin1Char('|'));
    settings::write(QString::fromLatin1(settings::kSnapshot),
                    EncodeSnapshot(plain, SnapshotKey(), yield));
}

QStringList RecordedSampleFiles(const SnapshotYield& yield) {
    const QString stored = settings::read(QString::fromLatin1(settings::kSnapshot));
    const QString plain = DecodeSnapshot(stored, SnapshotKey(), yield);
    // Splitting an empty text would give one empty path, so an empty record returns no paths at
    // all.
    if (plain.isEmpty()) {
        return {};
    }
    return plain.split(QLatin1Char('|'));
}

QStringList SampleFilesToAdd(const QStringList& recorded, const QStringList& listed) {
    QSet<QString> present(listed.cbegin(), listed.cend());
    QStringList add;
    for (const QString& path : recorded) {
        if (PathExists(path) && !present.contains(path)) {
            add.append(path);
            // Inserting the taken path also drops later duplicates within recorded.
            present.insert(path);
        }
    }
    return add;
}

}  // namespace tsl
