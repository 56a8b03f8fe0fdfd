#pragma once

#include "sheets/SuiteError.h"

#include <QString>

#include <cstdint>
#include <vector>

// What reading one file hands over, in the run's order.
namespace tsl {

// Where a text was found: a cell's text, or, when reading deep, a cell's link or note, a shape
// (text box, form control) on the sheet, the header or the footer of its pages.
enum class Place : int8_t { Cell, Link, Note, Shape, Header, Footer };

// One text that holds "@", with where it stands on its sheet (0-based; row and column -1 for
// a text that stands in no cell: a header, a shape anchored to the page).
struct CellText {
    int32_t row = 0;
    int32_t column = 0;
    QString text;
    Place place = Place::Cell;
};

// Receives one file's contents while it is read: sheets in the suite's order and, within a
// sheet, the cells row by row, left to right. Only texts that hold "@" are handed over; the
// others are only counted.
class ReadSink {
public:
    virtual ~ReadSink() = default;
    virtual void sheetStarted(int32_t index, const QString& name) = 0;
    // The texts holding "@" of the next stretch of the sheet, in order; cellCount is the
    // number of cells that stretch held. The sink may take the vector's contents.
    virtual void cellsRead(std::vector<CellText>& cells, int64_t cellCount) = 0;
    // Polled between the reader's steps: true stops reading silently (ReadStopped).
    virtual bool stopRequested() { return false; }
    // True when the sink also wants what is off the cell texts (Place), each after its cell,
    // and after a sheet's cells its shapes, header and footer.
    virtual bool wantsDeepContent() { return false; }
    // Asked once the file has been read: false leaves the document open, for when the suite
    // is ended right afterwards anyway and closing would only cost time.
    virtual bool closeWhenDone() { return true; }
};

// Reading a file failed at the step with this line label; what was handed over before
// stays handed over.
class ReadFailure : public SuiteError {
public:
    ReadFailure(int line, const QString& description) : SuiteError(description), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Reading stopped because the sink asked for it (the program is ending). Not an error.
struct ReadStopped {};

}  // namespace tsl
