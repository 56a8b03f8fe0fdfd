#include "extraction/ExtractionRun.h"

#include "common/ErrorReport.h"
#include "extraction/ExtractEmails.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tsl {

namespace {

const QString kLocation = QStringLiteral("Form1.PushButton2_Click");

// Thrown from the scanner's callback when the program is ending; unwinds the run silently.
struct RunAbandoned {};

void stopIfEnding(const RunHost& host) {
    if (host.ending()) {
        throw RunAbandoned{};
    }
}

// Owns what the run holds for one file and drops it, document closed, when the file is done.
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

}  // namespace

void ExtractionRun::start(RunHost& host) {
    if (isExtracting_) {  // 102
        return;
    }
    if (host.ending()) {
        return;
    }
    isExtracting_ = true;  // 104
    failedFiles_ = 0;
    Trap trap(kLocation);
    int n = 0;
    trap.step(106, [&] { n = host.FileCount(); });
    if (n <= 0) {
        trap.step(166, [&] { host.showMessage(QStringLiteral("No files added.")); });
        isExtracting_ = false;  // 168
        return;
    }
    trap.step(108, [&] { host.setBusy(true); });
    trap.step(110, [&] { host.clearResults(); });
    renewSeenAddresses();  // 112
    try {
        for (int i = 1; i <= n; ++i) {  // 114
            stopIfEnding(host);
            processFile(host, i, n);
        }
    } catch (const RunAbandoned&) {
        // The program is ending: no message, no pointer change, nothing more from the host.
        renewSeenAddresses();
        isExtracting_ = false;
        return;
    }
    renewSeenAddresses();  // 160
    trap.step(162, [&] { host.setBusy(false); });
    trap.step(164, [&] { host.showMessage(QStringLiteral("Done.")); });
    isExtracting_ = false;  // 168
}

void ExtractionRun::processFile(RunHost& host, int i, int n) {
    int line = 116;  // label of the step being run, for the report
    QString path;
    FileObjects file;
    try {
        path = host.FileAt(i);
        host.fileStarted(i, n, path);
        line = 118;
        file.serviceManager = suite_.connect();
        stopIfEnding(host);
        line = 120;
        file.desktop = file.serviceManager->createDesktop();
        line = 122;
        file.document = file.desktop->openHidden(path);
        if (!file.document) {
            throw SuiteError(QStringLiteral("The file could not be loaded."));
        }
        stopIfEnding(host);
        line = 124;
        const int32_t sheets = file.document->sheetCount();
        const LetUiThrough letThrough = [&host] {
            host.letUiThrough();
            stopIfEnding(host);
        };
        std::vector<QString> cells;
        for (int32_t s = 0; s < sheets; ++s) {
            line = 126;
            std::unique_ptr<Sheet> sheet = file.document->sheet(s);
            if (!sheet) {
                throw SuiteError(QStringLiteral("Sheet %1 is not there.").arg(s + 1));
            }
            line = 128;
            const int32_t lastRow = sheet->GetEndRow();
            line = 130;
            const int16_t lastColumn = sheet->GetEndColumn();
            if (lastRow < 0 || lastColumn < 0) {
                continue;
            }
            // Whole rows per block, as many as fit in the cell bound (at least one).
            const int64_t width = int64_t{lastColumn} + 1;
            const int64_t rowsPerBlock = std::max<int64_t>(1, kMaxBlockCells / width);
            for (int64_t first = 0; first <= lastRow; first += rowsPerBlock) {  // 132
                const int64_t last = std::min<int64_t>(lastRow, first + rowsPerBlock - 1);
                line = 136;
                sheet->readBlock(static_cast<int32_t>(first), static_cast<int32_t>(last),
                                 lastColumn, cells);
                for (const QString& text : cells) {  // 134, 138: row by row, left to right
                    line = 140;
                    if (!text.contains(QLatin1Char('@'))) {
                        continue;
                    }
                    line = 142;
                    const QStringList found = ExtractEmailToArray(text, letThrough);
                    line = 144;
                    for (const QString& address : found) {
                        host.appendResult(address);  // 146
                    }
                }
                stopIfEnding(host);
            }
        }
        line = 156;
        file.document->close();
        file.document.reset();
    } catch (const RunAbandoned&) {
        file.closeQuietly();
        throw;
    } catch (...) {
        ++failedFiles_;
        const QString description = describeCurrentException();
        file.closeQuietly();
        const QString shown =
            path.isEmpty() ? description : path + QStringLiteral(": ") + description;
        errorReporter().report(ErrorReport{shown, kLocation, line});
    }
}

}  // namespace tsl
