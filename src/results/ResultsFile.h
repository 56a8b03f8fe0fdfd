#pragma once

#include "results/ListTable.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tsl {

class Trap;

enum class ResultsLayout {
    Lines,        // one address per line, CR LF after each
    CommaJoined,  // one line of addresses joined by ",", then CR LF
};

// The whole file for these texts, as the save writes it.
QByteArray resultsFileBytes(ResultsLayout layout, const QStringList& texts);

// Writes column 1 of every row of `results` to `path` in the given layout. The count is
// taken once at the start; `letUiThrough` runs once per row before it is read, and when it
// says the program is ending the save stops quietly, leaving any old file as it was.
//
// The bytes go to a temporary file in the target's folder that replaces the target only
// when everything was written, so an old file survives any failure or interruption. The
// first failing step is reported through `trap` under its line label and the save stops
// there: one report, not one per remaining row. Returns true when the file was replaced.
bool WriteResultsFile(Trap& trap, const QString& path, ResultsLayout layout,
                      const ListTable& results, const LetUiThrough& letUiThrough);

// Line labels of the steps, as the error report shows them.
struct ResultsFileLabels {
    int open;
    int letUiThrough;
    int takeItem;  // write the line (text file) or append to the line (comma file)
    int dropLastComma;
    int writeLine;
    int close;
    int pointerReset;
};
const ResultsFileLabels& resultsFileLabels(ResultsLayout layout);

}  // namespace tsl
