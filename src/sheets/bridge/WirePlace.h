#pragma once

#include "sheets/ReadSink.h"
#include "sheets/workbook/ReaderProtocol.h"

#include <sal/types.h>

namespace tsl::uno {

// A place as our reader inside the suite sends it.
inline Place placeFromWire(sal_Int32 wire) {
    switch (wire) {
        case reader::kInLink:
            return Place::Link;
        case reader::kInNote:
            return Place::Note;
        case reader::kInShape:
            return Place::Shape;
        case reader::kInHeader:
            return Place::Header;
        case reader::kInFooter:
            return Place::Footer;
        default:
            return Place::Cell;
    }
}

}  // namespace tsl::uno
