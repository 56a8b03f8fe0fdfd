#pragma once

#include "extraction/ExtractionRun.h"
#include "results/ListTable.h"
#include "results/RecordWriter.h"

#include <QList>
#include <QString>

namespace tsl {

class Trap;

// One address of the results and where it was found.
struct PlacedAddress {
    QString address;
    FoundAt where;
};

// Writes `results` as the command line's csv (with its header) or jsonl, byte for byte, to
// `path`: through a temporary file in the target's folder that replaces the target only when
// everything was written, so an old file survives any failure or interruption.
// `letUiThrough` runs once per record; when it says the program is ending the save stops
// quietly. The first failure is reported through `trap` under `line` and the save stops there.
// Returns true when the file was replaced.
bool WriteRecordsFile(Trap& trap, int line, const QString& path, RecordFormat format,
                      const QList<PlacedAddress>& results, const LetUiThrough& letUiThrough);

}  // namespace tsl
