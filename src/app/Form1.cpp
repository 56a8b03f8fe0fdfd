#include "app/Form1.h"

#include "app/AddFilesDialog.h"
#include "app/ClipboardHandler.h"
#include "app/FolderScanHandler.h"
#include "app/Hover.h"
#include "app/SampleFiles.h"
#include "app/SaveHandlers.h"
#include "app/Skin.h"
#include "app/lists/DeepScanAction.h"
#include "app/lists/DragDrop.h"
#include "app/lists/ListContextMenus.h"
#include "app/window/ApplicationTitle.h"
#include "app/window/CursorFile.h"
#include "app/window/Dialogs.h"
#include "app/window/Twips.h"
#include "common/ErrorReport.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "sheets/IsInstalled.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QPushButton>

static void initWindowResources() {
    Q_INIT_RESOURCE(tessaloom);
}

namespace tsl {

Form1::Form1(OfficeSuite& suite, QWidget* parent)
    : WindowParts(parent),
      ownPool_(std::make_unique<SuitePool>(suite)),
      suites_(*ownPool_),
      run_(suites_) {
    build();
}

Form1::Form1(SuitePool& suites, QWidget* parent)
    : WindowParts(parent), suites_(suites), run_(suites_) {
    build();
}

void Form1::build() {
    initWindowResources();
    buildControls();
    connectHandlers();

    // The buttons whose work lives in other files.
    wireFolderScan(*this);
    wireDragDrop(*this);
    wireSampleFiles(*this);
    wireSaveButtons(*this);
    wireClipboardButton(*this);
    wireHover(*this);
    wireListMenus(*this);
}

Form1::~Form1() = default;

void Form1::connectHandlers() {
    connect(pushButton(1), &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(pushButton(2), &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(pushButton(7), &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(pushButton(9), &QPushButton::clicked, this, [this] { PushButton9_Click(); });
    connect(listView1_, &ReportList::doubleClickedAnywhere, this, [this] { RemoveSelectedFile(); });
    connect(listView2_, &ReportList::doubleClickedAnywhere, this,
            [this] { RemoveSelectedResult(); });
    connect(listView2_, &ReportList::deletePressed, this, [this] { RemoveSelectedResult(); });
}

bool Form1::Form_Load() {
    Trap trap(QStringLiteral("Form1.Form_Load"));
    trap.step(100, [&] { ApplySkin(*this); });
    trap.step(102, [&] { loadHandPointer(); });
    trap.step(104, [&] {
        if (settings::read(QStringLiteral("Snapshot")).isEmpty()) {
            RecordSampleFiles();
        }
    });
    trap.step(106, [&] { setWindowTitle(QString::fromLatin1(kProductName)); });
    trap.step(108, [&] { setWindowIcon(QIcon(QStringLiteral(":/tessaloom/tessaloom.png"))); });
    // The title of our boxes; Qt's application display name stays unset, since Qt would
    // append it to every other window title. The desktop lists the program under the
    // window's caption, which is this same name.
    trap.step(110,
              [&] { applicationTitle_ = ApplicationTitleFrom(QString::fromLatin1(kProductName)); });
    trap.step(112, [&] {
        listView1_->setColumn(QStringLiteral("LibreOffice Calc File(s)"), twipsToPixels(7000));
    });
    trap.step(114, [&] { listView2_->setColumn(QStringLiteral("Results"), twipsToPixels(7000)); });
    bool suiteReachable = true;
    trap.step(116, [&] {
        const QString problem = officeSuitesStartupProblem(suites_);
        if (!problem.isEmpty()) {
            suiteReachable = false;
            dialogs().message(nullptr, applicationTitle_, problem);
        }
    });
    return suiteReachable;
}

void Form1::loadHandPointer() {
    const QString path = dataFile(QStringLiteral("HAND-M.CUR"));
    if (PathExists(path)) {
        pointer_.setHandCursor(loadCursorFile(path));
    }
}

// ---- File list ----

void Form1::AddFileToList(const QString& path) {
    listView1_->append(path);
}

int Form1::FileCount() {
    return listView1_->count();
}

QString Form1::FileAt(int i) {
    return listView1_->textAt(i);
}

void Form1::RemoveSelectedFile() {
    if (pointer_.isBusy() || listView1_->count() == 0) {
        return;
    }
    if (const int i = listView1_->selectedIndex()) {
        listView1_->removeAt(i);
    }
}

void Form1::ClearFileList() {
    if (pointer_.isBusy()) {
        return;
    }
    listView1_->clear();
}

// ---- Results list ----

int Form1::ResultCount() const {
    return listView2_->count();
}

QString Form1::ResultAt(int i) const {
    return listView2_->textAt(i);
}

void Form1::clearResults() {
    listView2_->clear();
}

void Form1::appendResult(const QString& address) {
    if (!closing_) {
        listView2_->append(address);
    }
}

void Form1::appendResultAt(const QString& address, const FoundAt& where) {
    if (!closing_) {
        listView2_->append(address, where);
    }
}

void Form1::RemoveSelectedResult() {
    if (pointer_.isBusy() || listView2_->count() == 0) {
        return;
    }
    if (const int i = listView2_->selectedIndex()) {
        listView2_->removeAt(i);
    }
}

// ---- Host of the extraction run ----

void Form1::setBusy(bool busy) {
    pointer_.set(busy ? Pointer::Busy : Pointer::Default);
}

void Form1::showMessage(const QString& text) {
    if (!closing_) {
        dialogs().message(this, applicationTitle_, text);
    }
}

std::function<bool()> Form1::pacedYield() {
    return [this, pacer = std::make_shared<EventPacer>()] {
        if (closing_) {
            return false;
        }
        pacer->pass();
        return !closing_;
    };
}

// Called before every candidate address: the events go through at a bounded rate.
void Form1::letUiThrough() {
    if (!closing_) {
        pacer_.pass();
    }
}

// The run waits for the suites on this thread: the window keeps repainting and handling
// clicks meanwhile.
void Form1::whileWaiting() {
    letUiThrough();
}

// ---- Buttons ----

void Form1::PushButton1_Click() {
    addFilesFromDialog(*this);
}

void Form1::PushButton2_Click() {
    if (!closing_) {
        if (!run_.IsExtracting()) {
            run_.setDeepScan(deepScanSetting());
            run_.setInternational(internationalSetting());
        }
        run_.start(*this);
    }
}

void Form1::PushButton7_Click() {
    Trap(QStringLiteral("Form1.PushButton7_Click")).step(100, [&] { ClearFileList(); });
}

void Form1::PushButton9_Click() {
    Trap(QStringLiteral("Form1.PushButton9_Click")).step(100, [&] { clearResults(); });
}

// Closing ends the program at once, whatever runs: the suite processes are killed now, so
// that a load in progress on a reading thread fails at once; a run that is letting events
// through sees ending() and stops silently, waits for its threads (no longer than the kill
// takes) and ends the suites. Without a run they are ended here.
void Form1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    event->accept();
    suites_.abort();
    if (!run_.IsExtracting()) {
        suites_.shutdown();
    }
    QCoreApplication::quit();
}

}  // namespace tsl
