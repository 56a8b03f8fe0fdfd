#pragma once

#include "extraction/ExtractionRun.h"

#include <QStringList>

#include <utility>

namespace tsl::bench {

// A run's host with nothing on screen: the files it is given, the addresses it is handed.
class ListHost final : public RunHost {
public:
    explicit ListHost(QStringList files) : files_(std::move(files)) {}
    int FileCount() override { return static_cast<int>(files_.size()); }
    QString FileAt(int i) override { return files_.at(i - 1); }
    void clearResults() override { results.clear(); }
    void appendResult(const QString& a) override { results.append(a); }
    void setBusy(bool) override {}
    void showMessage(const QString&) override {}
    QStringList results;

private:
    QStringList files_;
};

}  // namespace tsl::bench
