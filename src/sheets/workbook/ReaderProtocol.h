#pragma once

// What our reader inside the suite and its caller say to each other through the generic
// com.sun.star.task.XJob (no types of our own to register). Both sides include this.
//
// Arguments (NamedValue): "Action" = "Read" with "URL", "ChunkBytes" and optionally "Deep"
// (boolean: links, notes, shapes, headers and footers too), then "Next" while the answer says
// there is more, or "Close" to give up on the file.
// Answer: Sequence<Any> {
//     sal_Int32 state,
//     Sequence<Any> records,     // in reading order
//     sal_Int32 failedStep,      // the run's line label of the step that failed
//     OUString message }         // why it failed, or what the suite could not read
// A record is Sequence<Any> { sal_Int32 kind, ... }:
//     kSheetRecord: sal_Int32 index, OUString name
//     kCellsRecord: Sequence<sal_Int32> rows, Sequence<sal_Int32> columns,
//                   Sequence<OUString> texts, sal_Int64 cellCount
//                   [, Sequence<sal_Int32> places]  // only when some text is not a cell's
//                   (a Place each; row and column -1 where the text stands in no cell)
// Only texts holding "@" are sent; a text equal to the one sent just before in the same file
// is left out (it cannot give a new address).
namespace tsl::reader {

inline constexpr char kServiceName[] = "com.brovantis.tessaloom.SheetReader";
inline constexpr char kImplementationName[] = "com.brovantis.tessaloom.comp.SheetReader";

inline constexpr char kAction[] = "Action";
inline constexpr char kRead[] = "Read";
inline constexpr char kNext[] = "Next";
inline constexpr char kClose[] = "Close";
inline constexpr char kUrl[] = "URL";
inline constexpr char kChunkBytes[] = "ChunkBytes";
inline constexpr char kDeep[] = "Deep";

enum State : int {
    kMore = 0,        // call "Next" for the rest
    kDone = 1,        // the file was read whole and closed
    kPartly = 2,      // read and closed, but the suite could read the file only in part
    kFailed = 3,      // a step failed; the file is closed
    kNotHandled = 4,  // not a spreadsheet for us: read it the other way
};

enum RecordKind : int {
    kSheetRecord = 0,
    kCellsRecord = 1,
};

// Where a text handed over was found.
enum Place : int {
    kInCell = 0,
    kInLink = 1,
    kInNote = 2,
    kInShape = 3,
    kInHeader = 4,
    kInFooter = 5,
};

}  // namespace tsl::reader
