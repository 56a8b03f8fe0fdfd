#include "app/window/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tsl {

namespace {

// Formats 0 (the default), 1 (text) and 13 (Unicode text) all mean plain text here;
// other format numbers have no meaning on this platform and every attempt fails.
bool isPlainText(int format) {
    return format == 0 || format == 1 || format == 13;
}

class QtClipboard final : public ClipboardAccess {
public:
    bool clear() override {
        QClipboard* cb = QGuiApplication::clipboard();
        if (!cb) {
            return false;
        }
        cb->clear();
        return true;
    }

    bool setText(const QString& text, int format) override {
        QClipboard* cb = QGuiApplication::clipboard();
        if (!cb || !isPlainText(format)) {
            return false;
        }
        cb->setText(text);
        // Another program that grabbed the clipboard meanwhile makes this attempt fail.
        return cb->text() == text;
    }
};

QtClipboard qtClipboard;
ClipboardAccess* current = &qtClipboard;

}  // namespace

ClipboardAccess& systemClipboard() {
    return *current;
}

void setSystemClipboard(ClipboardAccess* c) {
    current = c ? c : &qtClipboard;
}

}  // namespace tsl
