#pragma once

#include "sheets/OfficeSuite.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An in-memory office suite for tests: workbooks are given as path -> sheets -> rows of
// cell texts. Failures can be injected per file and per connection; every call is counted.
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
        files_[path] = std::make_shared<const File>(File{std::move(sheets), Kind::Workbook, {}});
    }
    // The same with sheet names (otherwise "Sheet1", "Sheet2"...).
    void addWorkbook(const QString& path, std::vector<FakeSheet> sheets, QStringList names) {
        files_[path] =
            std::make_shared<const File>(File{std::move(sheets), Kind::Workbook, std::move(names)});
    }
    // Loads, but is not a spreadsheet: asking for its sheets fails.
    void addNonSpreadsheet(const QString& path) {
        files_[path] = std::make_shared<const File>(File{{}, Kind::NotSpreadsheet, {}});
    }
    // Loading fails with an error (corrupt, password-protected...).
    void addUnloadable(const QString& path) {
        files_[path] = std::make_shared<const File>(File{{}, Kind::LoadThrows, {}});
    }
    // Loading returns no document at all.
    void addNoDocument(const QString& path) {
        files_[path] = std::make_shared<const File>(File{{}, Kind::LoadReturnsNothing, {}});
    }
    // Paths never added fail to load, like a missing file.

    // The connection made for the k-th file connect (1-based) dies at the given point;
    // later connections work again, as with a freshly started suite.
    void connectionDiesAt(int k, DeathPoint where) { deaths_.push_back({k, where}); }
    // Called when a file is about to be loaded (after its connection is made).
    void onOpen(std::function<void(const QString& path)> callback) {
        onOpen_ = std::move(callback);
    }
    // Called after each block of cells has been read.
    void onReadBlock(std::function<void()> callback) { onReadBlock_ = std::move(callback); }

    // What happened.
    int connects = 0;
    int loads = 0;
    int closes = 0;
    int shutdowns = 0;
    int openDocuments = 0;  // loaded and not yet closed
    int64_t largestBlock = 0;
    int64_t largestBlockBytes = 0;  // UTF-16 bytes of the texts of one block
    int blocksRead = 0;
    QStringList loadedPaths;

    std::unique_ptr<ServiceManager> connect() override {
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

private:
    enum class Kind { Workbook, NotSpreadsheet, LoadThrows, LoadReturnsNothing };
    struct File {
        std::vector<FakeSheet> sheets;
        Kind kind = Kind::Workbook;
        QStringList names;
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
        FakeSheetObj(FakeSuite& suite, LinkPtr link, FilePtr file, size_t index)
            : suite_(suite),
              link_(std::move(link)),
              file_(std::move(file)),
              rows_(file_->sheets[index]),
              index_(index) {}
        QString name() override {
            link_->check();
            return index_ < static_cast<size_t>(file_->names.size())
                       ? file_->names[static_cast<qsizetype>(index_)]
                       : QStringLiteral("Sheet%1").arg(index_ + 1);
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
            out.clear();
            for (int32_t r = firstRow; r <= lastRow; ++r) {
                for (int16_t c = 0; c <= lastColumn; ++c) {
                    const bool inside = static_cast<size_t>(r) < rows_.size() &&
                                        static_cast<size_t>(c) < rows_[r].size();
                    out.push_back(inside ? rows_[r][c] : QString());
                }
            }
            ++suite_.blocksRead;
            suite_.largestBlock = std::max<int64_t>(suite_.largestBlock, out.size());
            int64_t bytes = 0;
            for (const QString& t : out) {
                bytes += t.size() * 2;
            }
            suite_.largestBlockBytes = std::max(suite_.largestBlockBytes, bytes);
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
    };

    class FakeDocument : public Document {
    public:
        FakeDocument(FakeSuite& suite, LinkPtr link, FilePtr file)
            : suite_(suite), link_(std::move(link)), file_(std::move(file)) {}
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
            return std::make_unique<FakeSheetObj>(suite_, link_, file_, static_cast<size_t>(index));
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
            if (link_->dies && link_->dieAt == DeathPoint::Load) {
                link_->dead = true;
                link_->check();
            }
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
            return std::make_unique<FakeDocument>(suite_, link_, *it);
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
    std::function<void(const QString&)> onOpen_;
    std::function<void()> onReadBlock_;
};

}  // namespace tsl::test
