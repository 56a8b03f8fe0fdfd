#pragma once

#include "extraction/ExtractionRun.h"

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace tsl {

// The entries of a one-column report list, each one text, optionally with where it was
// found. An append is O(1) and held back from the views until publish(), so that a view
// hears of many new rows at once; counting, reading, changing and removing see every entry
// at once, published or not.
class ReportListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ReportListModel(QObject* parent = nullptr);

    void setHeading(const QString& heading);
    const QString& heading() const { return heading_; }

    int count() const { return static_cast<int>(rows_.size()); }
    bool hasUnpublished() const { return published_ < count(); }

    // Rows from 0; out of range gives an empty text.
    QString textAt(int row) const;
    void setTextAt(int row, const QString& text);
    void append(const QString& text);
    void append(const QString& text, const FoundAt& where);
    void removeAt(int row);
    void clear();
    // Tells the views about every row appended since the last time.
    void publish();

    // The entry's text, and where it was found when that is known.
    QString toolTipAt(int row) const;
    // Where the entry was found; file 0 and no path when that is not known.
    FoundAt whereAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A file and sheet that many entries share.
    struct Place {
        QString path;
        QString sheet;
        int file = 0;
        int32_t sheetIndex = 0;
    };
    struct Row {
        QString text;
        int32_t place = -1;  // into places_, -1 when unknown
        int32_t cellRow = 0;
        int32_t cellColumn = 0;
        tsl::Place found = tsl::Place::Cell;
    };

    bool has(int row) const { return row >= 0 && row < count(); }
    int32_t placeOf(const FoundAt& where);
    // The tool tip's last line: the cell, or what else held the text.
    static QString whereText(const Row& r);

    std::vector<Row> rows_;
    std::vector<Place> places_;
    int published_ = 0;
    QString heading_;
};

}  // namespace tsl
