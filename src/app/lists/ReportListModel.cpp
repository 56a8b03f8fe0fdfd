/*
 * Keeps every entry in rows_ but tells views only about the first published_ of them. append only
 * grows rows_, and publish() announces the held-back tail as one insertion. Reading, editing and
 * removing work on all rows by 0-based position, and they signal only for rows a view already has,
 * so a view's row count always equals published_. Consecutive entries from the same file and sheet
 * share one Place, and a row refers to it by index until clear() drops both vectors together.
 */
#include "app/lists/ReportListModel.h"

#include "common/CellName.h"

namespace tsl {

ReportListModel::ReportListModel(QObject* parent) : QAbstractListModel(parent) {}

void ReportListModel::setHeading(const QString& heading) {
    heading_ = heading;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

QString ReportListModel::textAt(int row) const {
    return has(row) ? rows_[static_cast<size_t>(row)].text : QString();
}

void ReportListModel::setTextAt(int row, const QString& text) {
    if (!has(row)) {
        return;
    }
    rows_[static_cast<size_t>(row)].text = text;
    // A row at or past published_ is not in any view yet, so signalling it would name a row the
    // view does not have. publish() will insert it with its new text.
    if (row < published_) {
        const QModelIndex i = index(row, 0);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

void ReportListModel::append(const QString& text) {
    rows_.push_back(Row{text});
}

void ReportListModel::append(const QString& text, const FoundAt& where) {
    // placeOf runs before the Row is built, so the index it returns already counts any Place it
    // just added.
    rows_.push_back(Row{text, placeOf(where), where.row, where.column, where.place});
}

// Entries come file by file and sheet by sheet: comparing with the last place is enough
// to share it.
int32_t ReportListModel::placeOf(const FoundAt& where) {
    // Only the last place is compared, so a file and sheet that come back after another one get a
    // second Place. For example, entries from A, B, then A again give three places.
    if (places_.empty() || places_.back().file != where.file || places_.back().path != where.path ||
        places_.back().sheetIndex != where.sheet || places_.back().sheet != where.sheetName) {
        places_.push_back(Place{where.path, where.sheetName, where.file, where.sheet});
    }
    return static_cast<int32_t>(places_.size() - 1);
}

void ReportListModel::removeAt(int row) {
    if (!has(row)) {
        return;
    }
    // Rows at or past published_ are unknown to views, so removing one needs no begin/end pair and
    // leaves published_ unchanged.
    const bool shown = row < published_;
    if (shown) {
        beginRemoveRows(QModelIndex(), row, row);
    }
    rows_.erase(rows_.begin() + row);
    if (shown) {
        // published_ drops before endRemoveRows, so rowCount already reports one row fewer when
        // the views react.
        --published_;
        endRemoveRows();
    }
}

void ReportListModel::clear() {
    // Places are cleared together with rows, so no row's index into places_ outlives the reset.
    beginResetModel();
    rows_.clear();
    places_.clear();
    published_ = 0;
    endResetModel();
}

void ReportListModel::publish() {
    if (!hasUnpublished()) {
        return;
    }
    // Announces rows published_ to count()-1 as a single insertion. For example, 10 shown and 25
    // held gives one insertion of rows 10 to 34.
    beginInsertRows(QModelIndex(), published_, count() - 1);
    published_ = count();
    endInsertRows();
}

QString ReportListModel::toolTipAt(int row) const {
    if (!has(row)) {
        return QString();
    }
    const Row& r = rows_[static_cast<size_t>(row)];
    // A row appended without a FoundAt keeps place -1, and its tool tip is just its text.
    if (r.place < 0) {
        return r.text;
    }
    const Place& p = places_[static_cast<size_t>(r.place)];
    return r.text + QStringLiteral("\nFile: ") + p.path + QStringLiteral("\nSheet: ") + p.sheet +
           QLatin1Char('\n') + whereText(r);
}

FoundAt ReportListModel::whereAt(int row) const {
    FoundAt where;
    if (!has(row)) {
        return where;
    }
    const Row& r = rows_[static_cast<size_t>(row)];
    // Without a place, the file, path and sheet fields keep the values of a default-built FoundAt.
    // Row, column and kind are copied either way.
    if (r.place >= 0) {
        const Place& p = places_[static_cast<size_t>(r.place)];
        where.file = p.file;
        where.path = p.path;
        where.sheet = p.sheetIndex;
        where.sheetName = p.sheet;
    }
    where.row = r.cellRow;
    where.column = r.cellColumn;
    where.place = r.found;
    return where;
}

QString ReportListModel::whereText(const Row& r) {
    // A negative row or column leaves the cell name empty, so the line ends right after "Cell: "
    // or "Link in cell ".
    const QString cell =
        r.cellRow >= 0 && r.cellColumn >= 0 ? cellName(r.cellRow, r.cellColumn) : QString();
    switch (r.found) {
        case tsl::Place::Link:
            return QStringLiteral("Link in cell ") + cell;
        case tsl::Place::Note:
            return QStringLiteral("Note on cell ") + cell;
        case tsl::Place::Shape:
            return QStringLiteral("Text box");
        case tsl::Place::Header:
            return QStringLiteral("Header");
        case tsl::Place::Footer:
            return QStringLiteral("Footer");
        case tsl::Place::Cell:
            // Cell leaves the switch and gets the plain cell line below.
            break;
    }
    return QStringLiteral("Cell: ") + cell;
}

int ReportListModel::rowCount(const QModelIndex& parent) const {
    // Views see only published rows. A valid parent gets 0 because the list is flat.
    return parent.isValid() ? 0 : published_;
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    // Rows at or past published_ are answered as if they did not exist, which keeps data
    // consistent with rowCount.
    if (!index.isValid() || index.column() != 0 || index.row() >= published_) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return rows_[static_cast<size_t>(index.row())].text;
        case Qt::ToolTipRole:
            return toolTipAt(index.row());
        default:
            return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return heading_;
    }
    return {};
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Items can be selected but not edited, and they are marked as never having children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tsl
