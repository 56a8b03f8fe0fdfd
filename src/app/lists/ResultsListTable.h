#pragma once

#include "app/lists/ReportList.h"
#include "common/ErrorReport.h"
#include "results/ListTable.h"

namespace tsl {

// A report list read live as a table for the results outputs: a row that was removed while
// an output was running makes the read fail, as the outputs expect. Entries not yet shown
// by the view are read all the same.
class ResultsListTable final : public ListTable {
public:
    explicit ResultsListTable(const ReportList& list) : list_(list) {}

    int rowCount() const override { return list_.count(); }
    int columnCount() const override { return 1; }
    QString text(int row, int column) const override {
        if (row < 1 || row > list_.count() || column != 1) {
            throw Error(QStringLiteral("Index out of bounds"));
        }
        return list_.textAt(row);
    }

private:
    const ReportList& list_;
};

}  // namespace tsl
