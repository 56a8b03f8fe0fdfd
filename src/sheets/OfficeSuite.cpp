#include "sheets/OfficeSuite.h"

#include "common/ErrorReport.h"
#include "common/Resources.h"
#include "sheets/FileKind.h"
#include "sheets/HeldFile.h"
#include "sheets/UserFileWork.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

namespace tsl {

namespace {

// Owns the objects of one file and drops them, document closed, when the file is done.
struct FileObjects {
    std::unique_ptr<ServiceManager> serviceManager;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<Document> document;

    // Closing after a failure is best effort: the connection may already be gone.
    void closeQuietly() noexcept {
        if (!document) {
            return;
        }
        try {
            document->close();
        } catch (...) {
        }
        document.reset();
    }
};

void stopIfAsked(ReadSink& sink) {
    if (sink.stopRequested()) {
        throw ReadStopped{};
    }
}

int64_t textBytes(const std::vector<QString>& texts) {
    int64_t bytes = 0;
    for (const QString& t : texts) {
        bytes += t.size() * int64_t{sizeof(QChar)};
    }
    return bytes;
}

int64_t textBytes(const std::vector<CellText>& cells) {
    int64_t bytes = 0;
    for (const CellText& c : cells) {
        bytes += c.text.size() * int64_t{sizeof(QChar)};
    }
    return bytes;
}

// Puts the extras of the rows up to lastRow after the cell texts they follow.
void mergeExtras(std::vector<CellText>& found, std::vector<CellText>& extras, size_t& next,
                 int64_t lastRow) {
    if (next >= extras.size() || extras[next].row > lastRow) {
        return;
    }
    std::vector<CellText> merged;
    merged.reserve(found.size() + extras.size() - next);
    size_t k = 0;
    for (;;) {
        const bool extraLeft = next < extras.size() && extras[next].row <= lastRow;
        if (!extraLeft && k == found.size()) {
            break;
        }
        const bool extraFirst =
            extraLeft && (k == found.size() || std::pair(extras[next].row, extras[next].column) <
                                                   std::pair(found[k].row, found[k].column));
        merged.push_back(std::move(extraFirst ? extras[next++] : found[k++]));
    }
    found.swap(merged);
}

void readSheet(Sheet& sheet, int32_t lastRow, int16_t lastColumn, ReadSink& sink, int& line,
               std::vector<CellText>& extras, size_t& nextExtra) {
    const int64_t width = int64_t{lastColumn} + 1;
    BlockSizer sizer(width);
    std::vector<QString> texts;
    std::vector<CellText> found;
    for (int64_t first = 0; first <= lastRow;) {  // 132
        const int64_t last = std::min<int64_t>(lastRow, first + sizer.rows() - 1);
        line = 136;
        sheet.readBlock(static_cast<int32_t>(first), static_cast<int32_t>(last), lastColumn, texts);
        found.clear();
        for (size_t k = 0; k < texts.size(); ++k) {  // 134, 138: row by row, left to right
            if (texts[k].contains(QLatin1Char('@'))) {
                const auto offset = static_cast<int64_t>(k);
                found.push_back(CellText{static_cast<int32_t>(first + offset / width),
                                         static_cast<int32_t>(offset % width),
                                         std::move(texts[k])});
            }
        }
        mergeExtras(found, extras, nextExtra, last);
        const int64_t bytes = textBytes(texts) + textBytes(found);
        sink.cellsRead(found, static_cast<int64_t>(texts.size()));
        sizer.saw(last - first + 1, bytes);
        first = last + 1;
        stopIfAsked(sink);
    }
}

}  // namespace

void OfficeSuite::readFile(const QString& path, ReadSink& sink) {
    int line = 118;  // label of the step being run, for the report
    FileObjects file;
    try {
        file.serviceManager = connect();
        stopIfAsked(sink);
        line = 120;
        file.desktop = file.serviceManager->createDesktop();
        line = 122;
        // A folder, a named pipe or a file we may not read is never handed to the suite. The
        // look may wait on a file system that does not answer: a stop calls it off. A held
        // file was looked at by whoever opened it.
        if (heldDescriptor(path) < 0) {
            runUserFileWork<bool>(std::chrono::steady_clock::time_point::max(), QString(),
                                  [path](const GivenUp&) {
                                      refuseUnreadableFile(path, true);
                                      return true;
                                  });
        }
        file.document = file.desktop->openHidden(path);
        if (!file.document) {
            throw SuiteError(damagedFileText());
        }
        stopIfAsked(sink);
        line = 124;
        const int32_t sheets = file.document->sheetCount();
        for (int32_t s = 0; s < sheets; ++s) {
            line = 126;
            std::unique_ptr<Sheet> sheet = file.document->sheet(s);
            if (!sheet) {
                throw SuiteError(QStringLiteral("Sheet %1 is not there.").arg(s + 1));
            }
            const QString name = sheet->name();
            line = 128;
            const int32_t lastRow = sheet->GetEndRow();
            line = 130;
            const int16_t lastColumn = sheet->GetEndColumn();
            sink.sheetStarted(s, name);
            const bool deep = sink.wantsDeepContent();
            std::vector<CellText> extras;
            size_t nextExtra = 0;
            if (deep) {
                line = 136;
                extras = sheet->cellExtras();
            }
            if (lastRow >= 0 && lastColumn >= 0) {
                readSheet(*sheet, lastRow, lastColumn, sink, line, extras, nextExtra);
            }
            if (deep) {
                // What lies past the used area, then the sheet's own texts.
                line = 136;
                std::vector<CellText> rest(std::make_move_iterator(extras.begin() + nextExtra),
                                           std::make_move_iterator(extras.end()));
                for (CellText& c : sheet->sheetExtras()) {
                    rest.push_back(std::move(c));
                }
                if (!rest.empty()) {
                    sink.cellsRead(rest, 0);
                }
            }
        }
        line = 156;
        if (sink.closeWhenDone()) {
            file.document->close();
        }
        // Read only in part is not read: the file is reported, what it gave stays.
        line = 122;
        const QString problem = file.document->readProblem();
        file.document.reset();
        if (!problem.isEmpty()) {
            throw ReadFailure(line, problem);
        }
    } catch (const ReadStopped&) {
        file.closeQuietly();
        throw;
    } catch (const ReadFailure&) {
        // The sink's own failure, already labelled.
        file.closeQuietly();
        throw;
    } catch (...) {
        if (outOfResourcesInFlight()) {
            file.closeQuietly();
            throw;  // the run's, not this file's
        }
        const QString description = describeCurrentException();
        file.closeQuietly();
        throw ReadFailure(line, description);
    }
}

}  // namespace tsl
