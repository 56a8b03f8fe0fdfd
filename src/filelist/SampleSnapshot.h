#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The record of the sample files that come with the program, kept in the settings store
// under "Snapshot" in a lightly scrambled form.
namespace tsl {

// Called before each character is scrambled or unscrambled, to let window events through.
using SnapshotYield = std::function<void()>;

// The key in force: the "SnapshotKey" setting, or "marigold" when absent or empty.
QString SnapshotKey();

// Scrambles the UTF-8 bytes of plain with the key's UTF-8 bytes (each byte plus the key byte,
// wrapping past 255 to 1). The result holds one character (U+0001..U+00FF) per byte, so any
// text survives, whatever its length. Throws tsl::Error for a text holding U+0000.
QString EncodeSnapshot(const QString& plain, const QString& key, const SnapshotYield& yield = {});
// The inverse. Throws tsl::Error when stored holds a character outside U+0001..U+00FF.
QString DecodeSnapshot(const QString& stored, const QString& key, const SnapshotYield& yield = {});

// The full paths of the regular files directly inside samplesFolder, in the order the file
// system lists them. Empty when the folder is missing or empty.
QStringList ListSampleFiles(const QString& samplesFolder);

// Writes "Snapshot": the listed sample paths joined by "|", scrambled. Also when empty.
void RecordSampleFiles(const QString& samplesFolder, const SnapshotYield& yield = {});

// The recorded paths ("Snapshot" unscrambled and split at "|"); none when empty or absent.
QStringList RecordedSampleFiles(const SnapshotYield& yield = {});

// The recorded paths that still exist and are not yet listed (exact, case-sensitive text
// comparison against every listed entry and every path taken before), in recorded order.
QStringList SampleFilesToAdd(const QStringList& recorded, const QStringList& listed);

}  // namespace tsl
