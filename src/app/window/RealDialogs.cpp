/*
 * Implements the Dialogs interface with Qt's message boxes, input dialog and file dialogs, and
 * holds the instance that dialogs() returns. Every shown text passes through shownText so that
 * Windows line breaks display, and each file filter is rewritten into Qt's "label (patterns)"
 * form. Both file choosers share runFileDialog, which preselects a filter, reports the chosen one
 * back through the caller's int and prefers paths taken from the chosen URLs. setDialogs swaps the
 * instance in use, and a null pointer brings back the built-in one.
 */
#include "app/window/Dialogs.h"

#include "common/FileNames.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace tsl {

namespace {

// Maps the program's icon kinds onto Qt's; None, and any value the switch does not name, ends as
// NoIcon.
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Qt takes a filter's patterns from the parentheses of its text, separated by blanks.
QString qtFilter(const FileFilter& f) {
    // Label text from the last '(' on is dropped, so "Spreadsheets (*.ods)" with patterns
    // {"*.ods", "*.fods"} becomes "Spreadsheets (*.ods *.fods)"; a '(' at index 0 fails open > 0
    // and the whole text stays the label.
    QString label = f.text;
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    if (open > 0) {
        label = label.left(open).trimmed();
    }
    return label + QStringLiteral(" (") + f.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The texts carry Windows line breaks (CR LF, or a lone CR); Qt's labels break only at LF.
QString shownText(QString text) {
    // CR LF must go first: replacing lone CRs first would turn each CR LF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QStringList qtFilters(const QList<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        out << qtFilter(f);
    }
    return out;
}

// selectedFilter is read and written. An index outside the list is ignored on the way in. On
// acceptance it becomes the index of the filter left selected. A cancelled dialog returns an empty
// list and leaves it unchanged.
QStringList runFileDialog(QFileDialog& dialog, const QList<FileFilter>& filters,
                          int& selectedFilter) {
    const QStringList names = qtFilters(filters);
    dialog.setNameFilters(names);
    if (selectedFilter >= 0 && selectedFilter < names.size()) {
        dialog.selectNameFilter(names.at(selectedFilter));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // indexOf matches the exact text built above; -1 keeps the previous index.
    const qsizetype chosen = names.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) {
        selectedFilter = static_cast<int>(chosen);
    }
    // From the URLs: they keep a name's bytes that are not UTF-8.
    QStringList files;
    for (const QUrl& url : dialog.selectedUrls()) {
        const QString path = localPathOfUrl(url);
        if (!path.isEmpty()) {
            files << path;
        }
    }
    // When no URL gave a local path, Qt's own selectedFiles are returned instead.
    return files.isEmpty() ? dialog.selectedFiles() : files;
}

class RealDialogs final : public Dialogs {
public:
    void message(QWidget* owner, const QString& title, const QString& text,
                 MessageIcon icon) override {
        QMessageBox box(boxIcon(icon), title, shownText(text), QMessageBox::Ok, owner);
        box.exec();
    }

    bool askYesNo(QWidget* owner, const QString& title, const QString& text,
                  MessageIcon icon) override {
        QMessageBox box(boxIcon(icon), title, shownText(text), QMessageBox::Yes | QMessageBox::No,
                        owner);
        // Any other result, closing the box included, counts as No.
        return box.exec() == QMessageBox::Yes;
    }

    std::optional<QString> inputText(QWidget* owner, const QString& title, const QString& prompt,
                                     const QString& defaultText) override {
        bool ok = false;
        QString text = QInputDialog::getText(owner, title, shownText(prompt), QLineEdit::Normal,
                                             defaultText, &ok);
        // ok is false on cancel, so an accepted empty text stays distinct from cancelling.
        if (!ok) {
            return std::nullopt;
        }
        return text;
    }

    QStringList openFiles(QWidget* owner, const QString& title, const QList<FileFilter>& filters,
                          int& selectedFilter) override {
        QFileDialog dialog(owner, title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        return runFileDialog(dialog, filters, selectedFilter);
    }

    QString saveFile(QWidget* owner, const QString& title, const QList<FileFilter>& filters,
                     int& selectedFilter) override {
        QFileDialog dialog(owner, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks nothing before handing back the name of an existing file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        const QStringList chosen = runFileDialog(dialog, filters, selectedFilter);
        // Only the first name is kept; empty when the dialog was cancelled.
        return chosen.isEmpty() ? QString() : chosen.first();
    }

    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& initialFolder) override {
        // Qt's own dialog, so that the prompt stands above the folders, where a user reads
        // it, and not only in the title bar.
        QFileDialog dialog(owner, prompt, initialFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setLabelText(QFileDialog::LookIn, prompt);
        if (dialog.exec() != QDialog::Accepted) {
            return {};
        }
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    }

    void openFolder(const QString& folder) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
};

RealDialogs realDialogs;
// Starts at the built-in instance, and setDialogs never stores null, so dialogs() always has an
// object to return.
Dialogs* current = &realDialogs;

}  // namespace

Dialogs& dialogs() {
    return *current;
}

void setDialogs(Dialogs* d) {
    // Null restores the built-in dialogs; d is only stored, never deleted here.
    current = d ? d : &realDialogs;
}

}  // namespace tsl
