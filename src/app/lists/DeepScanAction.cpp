/*
 * Keeps two on/off preferences in the settings store, each with a getter, a setter and a checkable
 * menu action. All of them go through the same read and write helpers, so a change is written as
 * "1" or "0". Each action writes its setting on every toggle.
 */
#include "app/lists/DeepScanAction.h"

#include "common/Settings.h"

#include <QAction>

namespace tsl {

namespace {

const QString kDeepKey = QStringLiteral("DeepScan");
const QString kInternationalKey = QStringLiteral("International");

// A missing setting reads as "0". After trimming, "1" or "true" in any case count as on, so " TRUE
// " is on while "yes" or "2" are off.
bool flagSetting(const QString& key) {
    const QString value = settings::read(key, QStringLiteral("0")).trimmed();
    return value == QStringLiteral("1") ||
           value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

void setFlagSetting(const QString& key, bool on) {
    settings::write(key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QAction* makeFlagAction(QObject* parent, const QString& text, const QString& name,
                        const QString& key) {
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    action->setCheckable(true);
    // The check state is read once, when the action is made, so a later write elsewhere does not
    // move an existing action.
    action->setChecked(flagSetting(key));
    // The lambda holds its own copy of the key, and the action is the context, so the connection
    // ends with the action.
    QObject::connect(action, &QAction::toggled, action,
                     [key](bool on) { setFlagSetting(key, on); });
    return action;
}

}  // namespace

bool deepScanSetting() {
    return flagSetting(kDeepKey);
}

void setDeepScanSetting(bool deep) {
    setFlagSetting(kDeepKey, deep);
}

QAction* makeDeepScanAction(QObject* parent) {
    return makeFlagAction(
        parent, QStringLiteral("Also search links, notes, text boxes, headers and footers"),
        QStringLiteral("DeepScanAction"), kDeepKey);
}

bool internationalSetting() {
    return flagSetting(kInternationalKey);
}

void setInternationalSetting(bool international) {
    setFlagSetting(kInternationalKey, international);
}

QAction* makeInternationalAction(QObject* parent) {
    return makeFlagAction(
        parent, QStringLiteral("Also accept international addresses (letters beyond ASCII)"),
        QStringLiteral("InternationalAction"), kInternationalKey);
}

}  // namespace tsl
