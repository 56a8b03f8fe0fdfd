#pragma once

#include "app/EventPacer.h"
#include "app/PointerState.h"
#include "app/ReportList.h"
#include "extraction/ExtractionRun.h"
#include "sheets/OfficeSuite.h"
#include "sheets/SuitePool.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QPushButton;

namespace tsl {

// The window's file dialog settings that live on between showings (adding and saving
// share them): the filter choice in force, 0-based.
struct CommonDialogState {
    int filterIndex = 0;
};

// The main window. It owns the file list (ListView1) and the results list (ListView2) and is
// the host of the extraction run.
class Form1 : public QWidget, public RunHost {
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

    ReportList* listView1() const { return listView1_; }
    ReportList* listView2() const { return listView2_; }
    QPushButton* pushButton(int n) const;  // 1..9
    WindowPointer& pointer() { return pointer_; }
    QString applicationTitle() const { return applicationTitle_; }
    CommonDialogState& commonDialog1() { return commonDialog1_; }
    SuitePool& suites() { return suites_; }

    // File list.
    void AddFileToList(const QString& path);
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
    // True once the window has been closed: the program is ending.
    bool isClosing() const { return closing_; }
    // For a long loop of a handler on this thread (copying, saving): lets the events through
    // at a bounded rate, its own pacer from the first call; false once the window is closing.
    std::function<bool()> pacedYield();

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
    WindowPointer pointer_;
    CommonDialogState commonDialog1_;
    EventPacer pacer_;
    QString applicationTitle_;
    bool closing_ = false;

    ReportList* listView1_ = nullptr;
    ReportList* listView2_ = nullptr;
    std::array<QPushButton*, 9> buttons_{};
};

}  // namespace tsl
