#pragma once

#include "common/ErrorReport.h"
#include "results/ListTable.h"

#include <QTreeWidget>

namespace tsl {

// A report list read live as a table for the results outputs: a row that was removed while
// an output was running makes the read fail, as the outputs expect.
class ResultsListTable final : public ListTable {
public:
    explicit ResultsListTable(const QTreeWidget& list) : list_(list) {}

    int rowCount() const override { return list_.topLevelItemCount(); }
    int columnCount() const override { return list_.columnCount(); }
    QString text(int row, int column) const override {
        const QTreeWidgetItem* item = list_.topLevelItem(row - 1);
        if (!item || column < 1 || column > columnCount()) {
            throw Error(QStringLiteral("Index out of bounds"));
        }
        return item->text(column - 1);
    }

private:
    const QTreeWidget& list_;
};

}  // namespace tsl
