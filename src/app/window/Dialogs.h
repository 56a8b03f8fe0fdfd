#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Every message box, input box and file or folder dialog goes through here, so that tests
// can answer them ahead of time. The real one uses Qt's standard boxes and dialogs.
namespace tsl {

enum class MessageIcon { None, Exclamation, Question, Information };

// One choice of a file dialog's filter: display text and its patterns, e.g.
// {"Text Files (*.txt)", {"*.txt"}}.
struct FileFilter {
    QString text;
    QStringList patterns;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // An OK-only box.
    virtual void message(QWidget* owner, const QString& title, const QString& text,
                         MessageIcon icon = MessageIcon::None) = 0;
    // A Yes/No box; true for Yes.
    virtual bool askYesNo(QWidget* owner, const QString& title, const QString& text,
                          MessageIcon icon = MessageIcon::None) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> inputText(QWidget* owner, const QString& title,
                                             const QString& prompt, const QString& defaultText) = 0;
    // Open-file dialog with multiple selection. Full paths in the dialog's order; empty
    // when cancelled. selectedFilter is the filter choice (0-based) in force, kept by the
    // caller between showings.
    virtual QStringList openFiles(QWidget* owner, const QString& title,
                                  const QList<FileFilter>& filters, int& selectedFilter) = 0;
    // Save dialog; the chosen full path, or empty when cancelled. No overwrite question
    // of its own and no default extension.
    virtual QString saveFile(QWidget* owner, const QString& title, const QList<FileFilter>& filters,
                             int& selectedFilter) = 0;
    // Folder browser; the chosen folder, or empty when cancelled.
    virtual QString browseForFolder(QWidget* owner, const QString& prompt,
                                    const QString& initialFolder) = 0;
    // Shows a folder in the desktop's file browser. Never reports.
    virtual void openFolder(const QString& folder) = 0;
};

// The process-wide instance (the real one unless a test installed its own).
Dialogs& dialogs();
// Installs d (nullptr restores the real one). The caller keeps ownership.
void setDialogs(Dialogs* d);

}  // namespace tsl
