#pragma once

#include "sheets/OfficeSuite.h"
#include "support/WaitUntil.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// An in-memory office suite for tests: workbooks are given as path -> sheets -> rows of
// cell texts. Failures can be injected per file and per connection; every call is counted.
// Files can be made slow or hang. Siblings share the workbooks (immutable) and the per-file
// behaviour, so that a pool of them reads like a pool of real suites; each sibling is used by
// one thread at a time and counts for itself.
namespace tsl::test {

using FakeRow = std::vector<QString>;
using FakeSheet = std::vector<FakeRow>;

class FakeSuite : public OfficeSuite {
public:
    // Where a dying connection gives out for the file being processed.
    enum class DeathPoint { Connect, Load, Read };

    // A workbook at path; sheets in the suite's order. Rows may differ in length: the used
    // area spans the longest row, like a real sheet.
    void addWorkbook(const QString& path, std::vector<FakeSheet> sheets) {
        files_[path] =
            std::make_shared<const File>(File{std::move(sheets), Kind::Workbook, {}, {}});
    }
    // The same with sheet names (otherwise "Sheet1", "Sheet2"...).
    void addWorkbook(const QString& path, std::vector<FakeSheet> sheets, QStringList names) {
        files_[path] = std::make_shared<const File>(
            File{std::move(sheets), Kind::Workbook, std::move(names), {}});
    }
    // What a deep reading of sheet index of an added workbook gives beside its cell texts:
    // its cells' links and notes (in reading order), and its shapes, header and footer.
    void addDeepContent(const QString& path, size_t index, std::vector<CellText> cellExtras,
                        std::vector<CellText> sheetExtras) {
        File file = *files_.value(path);
        file.deep.resize(std::max(file.deep.size(), index + 1));
        file.deep[index] = {std::move(cellExtras), std::move(sheetExtras)};
        files_[path] = std::make_shared<const File>(std::move(file));
    }
    // Loads, but is not a spreadsheet: asking for its sheets fails.
    void addNonSpreadsheet(const QString& path) {
        files_[path] = std::make_shared<const File>(File{{}, Kind::NotSpreadsheet, {}, {}});
    }
    // Loading fails with an error (corrupt, password-protected...).
    void addUnloadable(const QString& path) {
        files_[path] = std::make_shared<const File>(File{{}, Kind::LoadThrows, {}, {}});
    }
    // Loading returns no document at all.
    void addNoDocument(const QString& path) {
        files_[path] = std::make_shared<const File>(File{{}, Kind::LoadReturnsNothing, {}, {}});
    }
    // Paths never added fail to load, like a missing file.

    // The connection made for the k-th file connect (1-based) dies at the given point;
    // later connections work again, as with a freshly started suite.
    void connectionDiesAt(int k, DeathPoint where) { deaths_.push_back({k, where}); }
    // The connection dies while this file is loaded or read (not at Connect: that is before
    // the file is known).
    void connectionDiesOn(const QString& path, DeathPoint where) { pathDeaths_[path] = where; }
    // Loading the file takes this long, and so does each block read from it.
    void pace(const QString& path, std::chrono::milliseconds load,
              std::chrono::milliseconds perBlock = std::chrono::milliseconds(0)) {
        paces_[path] = {load, perBlock};
    }
    // Loading the file hangs until tripHangs() (or abort(), or kWaitBound), then fails as when
    // the watchdog ends a hung suite: the connection is dead.
    void hangOn(const QString& path) { hangs_.insert(path); }
    // Ends the hangs of this suite and its siblings, now and later. Any thread.
    void tripHangs() {
        {
            std::lock_guard lock(control_->mutex);
            control_->tripped = true;
        }
        control_->changed.notify_all();
    }
    // True while a load of this suite or a sibling hangs. Any thread.
    bool hanging() const {
        std::lock_guard lock(control_->mutex);
        return control_->hangingNow > 0;
    }
    // A suite with the same workbooks and per-file behaviour, counters of its own.
    std::unique_ptr<FakeSuite> sibling() const {
        auto s = std::make_unique<FakeSuite>();
        s->files_ = files_;
        s->pathDeaths_ = pathDeaths_;
        s->paces_ = paces_;
        s->hangs_ = hangs_;
        s->onOpen_ = onOpen_;
        s->onReadBlock_ = onReadBlock_;
        s->control_ = control_;
        s->missing = missing;
        return s;
    }
    // Called when a file is about to be loaded (after its connection is made).
    void onOpen(std::function<void(const QString& path)> callback) {
        onOpen_ = std::move(callback);
    }
    // Called after each block of cells has been read.
    void onReadBlock(std::function<void()> callback) { onReadBlock_ = std::move(callback); }

    // What happened. Counters may be read from any thread; loadedPaths once the run is over.
    std::atomic<int> connects = 0;
    std::atomic<int> loads = 0;
    std::atomic<int> closes = 0;
    std::atomic<int> shutdowns = 0;
    std::atomic<int> aborts = 0;
    std::atomic<int> cutShort = 0;       // waits (pace, hang) that abort() ended
    std::atomic<int> openDocuments = 0;  // loaded and not yet closed
    std::atomic<int64_t> largestBlock = 0;
    std::atomic<int64_t> largestBlockBytes = 0;  // UTF-16 bytes of the texts of one block
    std::atomic<int> blocksRead = 0;
    QStringList loadedPaths;
    // No suite on the machine: every connection says so.
    bool missing = false;

    std::unique_ptr<ServiceManager> connect() override {
        if (missing) {
            throw SuiteNotFoundError(QStringLiteral("No office suite was found."));
        }
        if (aborted_) {
            throw SuiteError(QStringLiteral("The office suite was ended."));
        }
        ++connects;
        auto link = std::make_shared<Link>();
        for (const auto& [k, where] : deaths_) {
            if (k == connects) {
                link->dieAt = where;
                link->dies = true;
            }
        }
        if (link->dies && link->dieAt == DeathPoint::Connect) {
            throw SuiteError(QStringLiteral("Connection to the suite failed."));
        }
        return std::make_unique<FakeServiceManager>(*this, link);
    }

    void shutdown() override { ++shutdowns; }

    void abort() noexcept override {
        {
            std::lock_guard lock(control_->mutex);
            aborted_ = true;
        }
        ++aborts;
        control_->changed.notify_all();
    }

private:
    struct Control {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool tripped = false;
        int hangingNow = 0;
    };
    struct Pace {
        std::chrono::milliseconds load{0};
        std::chrono::milliseconds perBlock{0};
    };

    // Waits for d, or until aborted (then fails the call like a killed suite).
    void pause(std::chrono::milliseconds d) {
        if (d.count() <= 0) {
            return;
        }
        std::unique_lock lock(control_->mutex);
        if (control_->changed.wait_for(lock, d, [this] { return aborted_.load(); })) {
            ++cutShort;
            throw SuiteError(QStringLiteral("Binary URP bridge disposed during call"));
        }
    }
    void hang() {
        std::unique_lock lock(control_->mutex);
        ++control_->hangingNow;
        const bool ended = control_->changed.wait_for(
            lock, kWaitBound, [this] { return aborted_.load() || control_->tripped; });
        --control_->hangingNow;
        if (aborted_) {
            ++cutShort;
        }
        (void)ended;
    }
    Pace paceOf(const QString& path) const { return paces_.value(path); }
    static void noteMax(std::atomic<int64_t>& peak, int64_t value) {
        if (value > peak.load()) {
            peak = value;
        }
    }

    enum class Kind { Workbook, NotSpreadsheet, LoadThrows, LoadReturnsNothing };
    struct File {
        std::vector<FakeSheet> sheets;
        Kind kind = Kind::Workbook;
        QStringList names;
        std::vector<std::pair<std::vector<CellText>, std::vector<CellText>>> deep;  // per sheet
    };
    struct Link {
        bool dies = false;
        bool dead = false;
        DeathPoint dieAt = DeathPoint::Connect;
        void check() const {
            if (dead) {
                throw SuiteError(QStringLiteral("Binary URP bridge disposed during call"));
            }
        }
    };
    using LinkPtr = std::shared_ptr<Link>;
    using FilePtr = std::shared_ptr<const File>;

    class FakeSheetObj : public Sheet {
    public:
        FakeSheetObj(FakeSuite& suite, LinkPtr link, FilePtr file, size_t index, Pace pace)
            : suite_(suite),
              link_(std::move(link)),
              file_(std::move(file)),
              rows_(file_->sheets[index]),
              index_(index),
              pace_(pace) {}
        QString name() override {
            link_->check();
            return index_ < static_cast<size_t>(file_->names.size())
                       ? file_->names[static_cast<qsizetype>(index_)]
                       : QStringLiteral("Sheet%1").arg(index_ + 1);
        }
        std::vector<CellText> cellExtras() override {
            link_->check();
            return index_ < file_->deep.size() ? file_->deep[index_].first
                                               : std::vector<CellText>();
        }
        std::vector<CellText> sheetExtras() override {
            link_->check();
            return index_ < file_->deep.size() ? file_->deep[index_].second
                                               : std::vector<CellText>();
        }
        int32_t GetEndRow() override {
            link_->check();
            return rows_.empty() ? 0 : static_cast<int32_t>(rows_.size() - 1);
        }
        int16_t GetEndColumn() override {
            link_->check();
            size_t width = 1;
            for (const FakeRow& r : rows_) {
                width = std::max(width, r.size());
            }
            return static_cast<int16_t>(width - 1);
        }
        void readBlock(int32_t firstRow, int32_t lastRow, int16_t lastColumn,
                       std::vector<QString>& out) override {
            link_->check();
            if (link_->dies && link_->dieAt == DeathPoint::Read) {
                link_->dead = true;
                link_->check();
            }
            if (firstRow < 0 || lastRow < firstRow || lastColumn < 0) {
                throw SuiteError(QStringLiteral("Invalid cell range."));
            }
            suite_.pause(pace_.perBlock);
            out.clear();
            for (int32_t r = firstRow; r <= lastRow; ++r) {
                for (int16_t c = 0; c <= lastColumn; ++c) {
                    const bool inside = static_cast<size_t>(r) < rows_.size() &&
                                        static_cast<size_t>(c) < rows_[r].size();
                    out.push_back(inside ? rows_[r][c] : QString());
                }
            }
            ++suite_.blocksRead;
            noteMax(suite_.largestBlock, static_cast<int64_t>(out.size()));
            int64_t bytes = 0;
            for (const QString& t : out) {
                bytes += t.size() * 2;
            }
            noteMax(suite_.largestBlockBytes, bytes);
            if (suite_.onReadBlock_) {
                suite_.onReadBlock_();
            }
        }

    private:
        FakeSuite& suite_;
        LinkPtr link_;
        FilePtr file_;  // keeps rows_ alive
        const FakeSheet& rows_;
        size_t index_;
        Pace pace_;
    };

    class FakeDocument : public Document {
    public:
        FakeDocument(FakeSuite& suite, LinkPtr link, FilePtr file, Pace pace)
            : suite_(suite), link_(std::move(link)), file_(std::move(file)), pace_(pace) {}
        ~FakeDocument() override {
            if (!closed_) {
                --suite_.openDocuments;
            }
        }
        int32_t sheetCount() override {
            link_->check();
            if (file_->kind == Kind::NotSpreadsheet) {
                throw SuiteError(QStringLiteral("The document is not a spreadsheet."));
            }
            return static_cast<int32_t>(file_->sheets.size());
        }
        std::unique_ptr<Sheet> sheet(int32_t index) override {
            link_->check();
            if (index < 0 || static_cast<size_t>(index) >= file_->sheets.size()) {
                throw SuiteError(QStringLiteral("Sheet index out of range."));
            }
            return std::make_unique<FakeSheetObj>(suite_, link_, file_, static_cast<size_t>(index),
                                                  pace_);
        }
        void close() override {
            link_->check();
            if (!closed_) {
                closed_ = true;
                --suite_.openDocuments;
                ++suite_.closes;
            }
        }

    private:
        FakeSuite& suite_;
        LinkPtr link_;
        FilePtr file_;
        Pace pace_;
        bool closed_ = false;
    };

    class FakeDesktop : public Desktop {
    public:
        FakeDesktop(FakeSuite& suite, LinkPtr link) : suite_(suite), link_(std::move(link)) {}
        std::unique_ptr<Document> openHidden(const QString& path) override {
            link_->check();
            if (suite_.onOpen_) {
                suite_.onOpen_(path);
            }
            if (suite_.aborted_) {
                throw SuiteError(QStringLiteral("Binary URP bridge disposed during call"));
            }
            const auto death = suite_.pathDeaths_.constFind(path);
            if (death != suite_.pathDeaths_.cend()) {
                link_->dies = true;
                link_->dieAt = *death;
            }
            if (link_->dies && link_->dieAt == DeathPoint::Load) {
                link_->dead = true;
                link_->check();
            }
            if (suite_.hangs_.contains(path)) {
                suite_.hang();
                link_->dead = true;
                throw SuiteError(QStringLiteral(
                    "The office suite did not answer within 120 seconds and was ended."));
            }
            const Pace pace = suite_.paceOf(path);
            suite_.pause(pace.load);
            const auto it = suite_.files_.constFind(path);
            if (it == suite_.files_.cend() || (*it)->kind == Kind::LoadThrows) {
                throw SuiteError(QStringLiteral("The file could not be loaded."));
            }
            if ((*it)->kind == Kind::LoadReturnsNothing) {
                return nullptr;
            }
            ++suite_.loads;
            ++suite_.openDocuments;
            suite_.loadedPaths.append(path);
            return std::make_unique<FakeDocument>(suite_, link_, *it, pace);
        }

    private:
        FakeSuite& suite_;
        LinkPtr link_;
    };

    class FakeServiceManager : public ServiceManager {
    public:
        FakeServiceManager(FakeSuite& suite, LinkPtr link)
            : suite_(suite), link_(std::move(link)) {}
        std::unique_ptr<Desktop> createDesktop() override {
            link_->check();
            return std::make_unique<FakeDesktop>(suite_, link_);
        }

    private:
        FakeSuite& suite_;
        LinkPtr link_;
    };

    QHash<QString, FilePtr> files_;
    std::vector<std::pair<int, DeathPoint>> deaths_;
    QHash<QString, DeathPoint> pathDeaths_;
    QHash<QString, Pace> paces_;
    QSet<QString> hangs_;
    std::function<void(const QString&)> onOpen_;
    std::function<void()> onReadBlock_;
    std::shared_ptr<Control> control_ = std::make_shared<Control>();
    std::atomic<bool> aborted_ = false;
};

}  // namespace tsl::test
