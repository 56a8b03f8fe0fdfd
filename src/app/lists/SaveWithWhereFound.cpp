/*
 * Saves the results list together with where each entry was found. It asks for a file name, asks
 * before overwriting an existing file, and copies every entry of listView2 with its location. It
 * then writes them as CSV or JSON Lines while the busy pointer shows. Each step that can fail runs
 * as a numbered Trap step, and the chosen file type is remembered on the window as a property.
 */
#include "app/lists/SaveWithWhereFound.h"

#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "common/ErrorReport.h"
#include "common/Paths.h"
#include "results/RecordsFile.h"

#include <QVariant>

namespace tsl {

namespace {

// The file type chosen last time, kept apart from the other saves' (their types differ).
const char kFilterProperty[] = "tessaloomPlacesFilter";

// The order matters: index 0 is CSV and index 1 is JSON Lines, and savesAsJsonl relies on these
// indexes.
QList<FileFilter> placesFilters() {
    return {{QStringLiteral("CSV Files (*.csv)"), {QStringLiteral("*.csv")}},
            {QStringLiteral("JSON Lines Files (*.jsonl)"), {QStringLiteral("*.jsonl")}}};
}

}  // namespace

bool savesAsJsonl(const QString& path, int filterIndex) {
    if (path.endsWith(QStringLiteral(".jsonl"), Qt::CaseInsensitive)) {
        return true;
    }
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        return false;
    }
    // For example, "out.txt" with the JSON Lines filter chosen is saved as jsonl, and with the CSV
    // filter as csv.
    return filterIndex == 1;
}

void saveWithWhereFound(WindowParts& form) {
    // While the pointer shows busy, the request is ignored.
    if (form.pointer().isBusy()) {
        return;
    }
    Trap trap(QStringLiteral("Form1.SaveWithWhereFound"));
    int filter = form.property(kFilterProperty).toInt();
    QString f;
    // A failed dialog step, or a cancelled dialog that returns an empty name, ends the save with
    // nothing written.
    if (!trap.step(100,
                   [&] {
                       f = dialogs().saveFile(&form, QStringLiteral("Save with where found"),
                                              placesFilters(), filter);
                   }) ||
        f.isEmpty()) {
        return;
    }
    // The type is stored only after a name was chosen, so cancelling does not change the
    // remembered choice.
    form.setProperty(kFilterProperty, filter);

    // A failing question counts as No: nothing is overwritten unasked.
    bool overwrite = true;
    // Starts true so that a failing existence check still leads to the question rather than to an
    // unasked overwrite.
    bool exists = true;
    trap.step(110, [&] { exists = PathExists(f); });
    if (exists) {
        overwrite = false;
        trap.step(112, [&] {
            overwrite = dialogs().askYesNo(
                &form, form.applicationTitle(),
                QStringLiteral("Are you sure you wish to overwrite ") + f + QStringLiteral(" ?"));
        });
    }
    if (!overwrite) {
        return;
    }

    // Taken whole before writing: the list cannot change under the save.
    const ReportList& list = *form.listView2();
    QList<PlacedAddress> results;
    results.reserve(list.count());
    for (int i = 1; i <= list.count(); ++i) {
        results.append({list.textAt(i), list.whereAt(i)});
    }
    form.pointer().set(Pointer::Busy);
    WriteRecordsFile(trap, 120, f,
                     savesAsJsonl(f, filter) ? RecordFormat::Jsonl : RecordFormat::Csv, results,
                     form.pacedYield());
    trap.step(130, [&] { form.pointer().set(Pointer::Default); });
}

}  // namespace tsl
