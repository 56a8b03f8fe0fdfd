#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tsl {

// Lets the window handle its pending events; false when the program is ending and the
// work should stop where it is.
using LetUiThrough = std::function<bool()>;

// A list with rows and columns as the results outputs read it: 1-based rows and columns,
// read live, so a row that vanished while an output was running makes the read throw.
class ListTable {
public:
    virtual ~ListTable() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    // Throws tsl::Error when the row or column is not there (any more).
    virtual QString text(int row, int column) const = 0;
};

// A table held in memory: each row's texts, the first being the row's main text.
class StringTable final : public ListTable {
public:
    StringTable(QList<QStringList> rows, int columns);
    // One column, one row per text.
    explicit StringTable(const QStringList& texts);

    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int columnCount() const override { return columns_; }
    QString text(int row, int column) const override;

private:
    QList<QStringList> rows_;
    int columns_;
};

}  // namespace tsl
