#pragma once

#include "app/window/Dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace tsl::test {

// A dialog interface that answers from queues filled ahead of time and records every call.
// Installs itself for its lifetime. A dialog without a queued answer fails the test and
// answers "cancel" (No, nullopt, empty).
class ScriptedDialogs final : public Dialogs {
public:
    enum class Kind { Message, YesNo, Input, OpenFiles, SaveFile, BrowseFolder, OpenFolder };

    struct Call {
        Kind kind;
        QString title;
        QString text;         // message text, input prompt, folder prompt, or the opened folder
        QString defaultText;  // input default or the folder browser's initial folder
        MessageIcon icon = MessageIcon::None;
        QList<FileFilter> filters;
        int selectedFilter = -1;  // filter in force when the file dialog opened
        QWidget* owner = nullptr;
    };

    // An open or save dialog's answer: the paths (save: the first) and, optionally, the
    // filter the user switched to.
    struct FileAnswer {
        QStringList paths;
        std::optional<int> filter;
    };

    ScriptedDialogs() { setDialogs(this); }
    ~ScriptedDialogs() override { setDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    std::deque<bool> yesNo;
    std::deque<std::optional<QString>> inputs;
    std::deque<FileAnswer> openAnswers;
    std::deque<FileAnswer> saveAnswers;
    std::deque<QString> folders;
    // Runs inside each call, after it is recorded (e.g. to look at the window meanwhile).
    std::function<void(const Call&)> onCall;

    std::vector<Call> calls;

    std::vector<Call> callsOf(Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.kind == kind) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::vector<Call> messages() const { return callsOf(Kind::Message); }

    void message(QWidget* owner, const QString& title, const QString& text,
                 MessageIcon icon) override {
        record({Kind::Message, title, text, {}, icon, {}, -1, owner});
    }

    bool askYesNo(QWidget* owner, const QString& title, const QString& text,
                  MessageIcon icon) override {
        record({Kind::YesNo, title, text, {}, icon, {}, -1, owner});
        return take(yesNo, false, "Yes/No box");
    }

    std::optional<QString> inputText(QWidget* owner, const QString& title, const QString& prompt,
                                     const QString& defaultText) override {
        record({Kind::Input, title, prompt, defaultText, MessageIcon::None, {}, -1, owner});
        if (inputs.empty()) {
            ADD_FAILURE() << "unexpected input box";
            return std::nullopt;
        }
        const bool given = inputs.front().has_value();
        const QString text = inputs.front().value_or(QString());
        inputs.pop_front();
        return given ? std::optional<QString>(text) : std::nullopt;
    }

    QStringList openFiles(QWidget* owner, const QString& title, const QList<FileFilter>& filters,
                          int& selectedFilter) override {
        record({Kind::OpenFiles, title, {}, {}, MessageIcon::None, filters, selectedFilter, owner});
        return answerFile(openAnswers, selectedFilter, "open-file dialog");
    }

    QString saveFile(QWidget* owner, const QString& title, const QList<FileFilter>& filters,
                     int& selectedFilter) override {
        record({Kind::SaveFile, title, {}, {}, MessageIcon::None, filters, selectedFilter, owner});
        return answerFile(saveAnswers, selectedFilter, "save dialog").value(0);
    }

    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& initialFolder) override {
        record({Kind::BrowseFolder, {}, prompt, initialFolder, MessageIcon::None, {}, -1, owner});
        return take(folders, QString(), "folder browser");
    }

    void openFolder(const QString& folder) override {
        record({Kind::OpenFolder, {}, folder, {}, MessageIcon::None, {}, -1, nullptr});
    }

private:
    void record(Call call) {
        calls.push_back(call);
        if (onCall) {
            onCall(calls.back());
        }
    }

    template <class T>
    T take(std::deque<T>& queue, T cancel, const char* what) {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return cancel;
        }
        T answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }

    QStringList answerFile(std::deque<FileAnswer>& queue, int& selectedFilter, const char* what) {
        FileAnswer answer = take(queue, FileAnswer{}, what);
        if (answer.filter) {
            selectedFilter = *answer.filter;
        }
        return answer.paths;
    }
};

}  // namespace tsl::test
