#include "results/ListTable.h"

#include "common/ErrorReport.h"

namespace tsl {

StringTable::StringTable(QList<QStringList> rows, int columns)
    : rows_(std::move(rows)), columns_(columns) {}

StringTable::StringTable(const QStringList& texts) : columns_(1) {
    rows_.reserve(texts.size());
    for (const QString& t : texts) {
        rows_.append(QStringList{t});
    }
}

QString StringTable::text(int row, int column) const {
    if (row < 1 || row > rowCount() || column < 1 || column > columns_) {
        throw Error(QStringLiteral("Index out of bounds"));
    }
    const QStringList& cells = rows_.at(row - 1);
    // A row may carry fewer texts than the table has columns: the rest are empty.
    return column <= cells.size() ? cells.at(column - 1) : QString();
}

}  // namespace tsl
