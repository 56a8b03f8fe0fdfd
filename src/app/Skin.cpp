/*
 * Gives a window a skin from a data file through a SkinFramework child object, but only when that
 * file is an ordinary, visible file. applySkinTo first switches the window and its labels, frames,
 * check boxes and option buttons to the button-face background. It then drives the engine through
 * invoke calls: load the file, set bit 1 of its options, turn on repolishing and background
 * filling, and last hand it the window's native id.
 */
#include "app/Skin.h"

#include "app/lists/WindowParts.h"
#include "app/window/SkinFramework.h"
#include "common/FileNames.h"
#include "common/Paths.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>

#include <sys/stat.h>

namespace tsl {

namespace {

bool listedAsHidden(const QFileInfo& info) {
    // The ".hidden" list sits in the same folder as the file; if it is missing or unreadable, the
    // file counts as not hidden.
    QFile list(info.dir().filePath(QStringLiteral(".hidden")));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    while (!list.atEnd()) {
        // Each line is trimmed and compared to the whole name, so only an exact name match hides
        // the file.
        if (QString::fromUtf8(list.readLine()).trimmed() == info.fileName()) {
            return true;
        }
    }
    return false;
}

// Labels, frames, check boxes and option buttons take the window's background; buttons
// and lists keep theirs.
bool takesWindowBackground(const QWidget* w) {
    // The order matters. QCheckBox and QRadioButton are QAbstractButtons, so they are tested
    // before buttons are excluded. QAbstractScrollArea derives from QFrame, so lists are excluded
    // before the QFrame test.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        return true;
    }
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w)) {
        return false;
    }
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QFrame*>(w);
}

void useButtonFace(QWidget& w) {
    // The role, not a fixed colour, so the background follows the system's colour scheme.
    w.setBackgroundRole(QPalette::Button);
    w.setAutoFillBackground(true);
}

}  // namespace

QString skinFilePath() {
    return dataFile(QStringLiteral("x/o.cjs"));
}

bool isVisibleOrdinaryFile(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes; S_ISREG rejects folders,
    // devices and pipes.
    if (::stat(encodeFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const QFileInfo info(path);
    return !info.fileName().startsWith(QLatin1Char('.')) && !listedAsHidden(info);
}

SkinFramework& skinFramework(QWidget& window) {
    auto* engine = window.findChild<SkinFramework*>(QStringLiteral("SkinFramework1"),
                                                    Qt::FindDirectChildrenOnly);
    // A new engine is made with the window as its parent, so the window owns it and later calls
    // can find it again.
    return engine ? *engine : *new SkinFramework(&window);
}

void applySkinTo(QWidget& window, SkinFramework& engine, const QString& skinFile) {
    if (!isVisibleOrdinaryFile(skinFile)) {
        return;
    }
    useButtonFace(window);
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (takesWindowBackground(w)) {
            useButtonFace(*w);
        }
    }
    using Kind = SkinFramework::Kind;
    engine.invoke(SkinFramework::LoadSkin, Kind::Method, {skinFile, QString()});
    const int options = engine.invoke(SkinFramework::Options, Kind::PropertyGet).toInt();
    // The other option bits are kept: an options value of 4 becomes 5.
    engine.invoke(SkinFramework::Options, Kind::PropertyPut, {options | 1});
    engine.invoke(SkinFramework::Repolish, Kind::PropertyPut, {true});
    engine.invoke(SkinFramework::FillBackground, Kind::PropertyPut, {true});
    // winId gives the window a native handle if it has none yet; the id is passed as an unsigned
    // 64-bit value.
    engine.invoke(SkinFramework::ApplyWindow, Kind::Method,
                  {QVariant::fromValue(static_cast<qulonglong>(window.winId()))});
}

void ApplySkin(WindowParts& form) {
    applySkinTo(form, skinFramework(form), skinFilePath());
}

}  // namespace tsl
