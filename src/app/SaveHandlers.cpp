/*
 * Connects the two save buttons to one routine: ask for a file name, ask before overwriting, then
 * write the results list in the chosen layout with the busy pointer shown. Each step runs inside a
 * Trap named after the button's handler, so a failing step is reported under that name.
 * BusyPointer puts the default pointer back through the same Trap when it leaves scope.
 */
#include "app/SaveHandlers.h"

#include "app/lists/ResultsListTable.h"
#include "app/lists/WindowParts.h"
#include "app/window/Dialogs.h"
#include "common/ErrorReport.h"
#include "common/Paths.h"

#include <QPushButton>

namespace tsl {

namespace {

QList<FileFilter> saveFilters() {
    return {{QStringLiteral("Text Files (*.txt)"), {QStringLiteral("*.txt")}},
            {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}}};
}

QString locationOf(ResultsLayout layout) {
    // Lines is the layout of PushButton6, and any other layout is reported as PushButton3.
    return layout == ResultsLayout::Lines ? QStringLiteral("Form1.PushButton6_Click")
                                          : QStringLiteral("Form1.PushButton3_Click");
}

// The default arrow comes back however the save ends.
class BusyPointer {
public:
    BusyPointer(WindowParts& form, Trap& trap, int resetLine)
        : form_(form), trap_(trap), resetLine_(resetLine) {
        form_.pointer().set(Pointer::Busy);
    }
    ~BusyPointer() {
        trap_.step(resetLine_, [&] { form_.pointer().set(Pointer::Default); });
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    WindowParts& form_;
    Trap& trap_;
    int resetLine_;
};

}  // namespace

void saveResults(WindowParts& form, ResultsLayout layout) {
    Trap trap(locationOf(layout));
    QString f;
    // step returns false when the dialog call failed, and an empty name means the dialog was
    // cancelled; either ends the save.
    if (!trap.step(114,
                   [&] {
                       f = dialogs().saveFile(&form, QStringLiteral("Save"), saveFilters(),
                                              form.commonDialog1().filterIndex);
                   }) ||
        f.isEmpty()) {
        return;
    }

    // A failing question counts as No: nothing is overwritten unasked.
    bool overwrite = false;
    // Starting at true means a failing PathExists leads to the overwrite question rather than to a
    // silent overwrite.
    bool exists = true;
    trap.step(120, [&] { exists = PathExists(f); });
    if (exists) {
        trap.step(122, [&] {
            overwrite = dialogs().askYesNo(
                &form, form.applicationTitle(),
                QStringLiteral("Are you sure you wish to overwrite ") + f + QStringLiteral(" ?"));
        });
    } else {
        overwrite = true;
    }
    if (!overwrite) {
        return;
    }

    // Made only after both questions, so the pointer is busy just while writing. Its destructor
    // restores the arrow after WriteResultsFile, also when the write throws.
    BusyPointer busy(form, trap, resultsFileLabels(layout).pointerReset);
    // The table reads the live list, and pacedYield lets events in during the write, so rows can
    // change while the file is written.
    WriteResultsFile(trap, f, layout, ResultsListTable(*form.listView2()), form.pacedYield());
}

void wireSaveButtons(WindowParts& form) {
    QObject::connect(form.pushButton(6), &QPushButton::clicked, &form,
                     [&form] { saveResults(form, ResultsLayout::Lines); });
    QObject::connect(form.pushButton(3), &QPushButton::clicked, &form,
                     [&form] { saveResults(form, ResultsLayout::CommaJoined); });
}

}  // namespace tsl
