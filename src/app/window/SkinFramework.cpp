/*
 * Implements a late-bound skin object. invoke() logs each call and emits called() before any
 * check, so failed calls appear in the log too. It then dispatches on member number and call kind,
 * throwing tsl::Error for a wrong kind, argument count or unknown number. LoadSkin reads a file
 * into the sheet and the three properties store flags. ApplyWindow uses all of them on the widget
 * found by native handle.
 */
#include "app/window/SkinFramework.h"

#include "common/ErrorReport.h"

#include <QFile>
#include <QStyle>
#include <QWidget>

namespace tsl {

namespace {

[[noreturn]] void badCall() {
    throw Error(QStringLiteral("Object doesn't support this property or method"));
}

void requireArgs(const QVariantList& args, qsizetype n) {
    if (args.size() != n) {
        throw Error(QStringLiteral("Wrong number of arguments or invalid property assignment"));
    }
}

}  // namespace

SkinFramework::SkinFramework(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("SkinFramework1"));
}

QVariant SkinFramework::invoke(int dispId, Kind kind, const QVariantList& args) {
    calls_.push_back(Call{dispId, kind, args});
    emit called(calls_.back());

    switch (dispId) {
        case LoadSkin:
            if (kind != Kind::Method) {
                badCall();
            }
            // Two arguments are required, but only the first, the path, is read.
            requireArgs(args, 2);
            return loadSkin(args.at(0).toString());
        case ApplyWindow:
            if (kind != Kind::Method) {
                badCall();
            }
            requireArgs(args, 1);
            // The handle arrives as an integer; QWidget::find gives null when no widget has it,
            // and applyWindow then does nothing.
            applyWindow(QWidget::find(static_cast<WId>(args.at(0).toULongLong())));
            return {};
        case Options:
            if (kind == Kind::PropertyGet) {
                requireArgs(args, 0);
                return options_;
            }
            if (kind == Kind::PropertyPut) {
                requireArgs(args, 1);
                options_ = args.at(0).toInt();
                return {};
            }
            // badCall is [[noreturn]], so control never falls into the next case.
            badCall();
        case Repolish:
        case FillBackground: {
            // Both properties share one code path through a reference to the matching flag.
            bool& flag = dispId == Repolish ? repolish_ : fillBackground_;
            if (kind == Kind::PropertyGet) {
                requireArgs(args, 0);
                return flag;
            }
            if (kind == Kind::PropertyPut) {
                requireArgs(args, 1);
                flag = args.at(0).toBool();
                return {};
            }
            badCall();
        }
        default:
            badCall();
    }
}

bool SkinFramework::loadSkin(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The whole file is read as UTF-8; a failed open keeps the previous sheet.
    sheet_ = QString::fromUtf8(file.readAll());
    return true;
}

void SkinFramework::applyWindow(QWidget* window) {
    // Options must have bit value 1 set: Options 3 applies the sheet, Options 2 does not.
    if (!window || !(options_ & kOptionApply)) {
        return;
    }
    window->setStyleSheet(sheet_);
    if (repolish_) {
        // The window is appended to its own children so it is repolished as well.
        const QList<QWidget*> widgets = window->findChildren<QWidget*>() << window;
        for (QWidget* w : widgets) {
            w->style()->unpolish(w);
            w->style()->polish(w);
            w->update();
        }
    }
    // Last: polishing with a style sheet resets it.
    if (fillBackground_) {
        window->setAutoFillBackground(true);
    }
}

}  // namespace tsl
