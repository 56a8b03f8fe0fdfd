#pragma once

#include "app/lists/WindowParts.h"
#include "app/window/EventPacer.h"
#include "extraction/ExtractionRun.h"
#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QPushButton;

namespace tsl {

// The main window. It owns the file list (ListView1) and the results list (ListView2) and is
// the host of the extraction run.
class Form1 : public WindowParts, public RunHost {
    Q_OBJECT

public:
    // Reads with this one suite.
    explicit Form1(OfficeSuite& suite, QWidget* parent = nullptr);
    // Reads with the suites of the pool, side by side.
    explicit Form1(SuitePool& suites, QWidget* parent = nullptr);
    ~Form1() override;

    // The load sequence, run while the window is hidden. False when the program must end
    // (the office suite cannot be reached; the user has been told).
    bool Form_Load();

    SuitePool& suites() { return suites_; }

    // File list.
    void AddFileToList(const QString& path) override;
    int FileCount() override;
    QString FileAt(int i) override;  // 1-based
    void RemoveSelectedFile();
    void ClearFileList();

    // Results list.
    int ResultCount() const;
    QString ResultAt(int i) const;  // 1-based
    void clearResults() override;
    void appendResult(const QString& address) override;
    void appendResultAt(const QString& address, const FoundAt& where) override;
    void RemoveSelectedResult();

    bool IsExtracting() const { return run_.IsExtracting(); }
    std::function<bool()> pacedYield() override;

    // Host of the extraction run.
    void setBusy(bool busy) override;
    void showMessage(const QString& text) override;
    void letUiThrough() override;
    void whileWaiting() override;
    bool ending() const override { return closing_; }

    // Button handlers.
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton7_Click();
    void PushButton9_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildControls();
    void connectHandlers();
    void loadHandPointer();

    std::unique_ptr<SuitePool> ownPool_;
    SuitePool& suites_;
    ExtractionRun run_;
    EventPacer pacer_;
};

}  // namespace tsl
