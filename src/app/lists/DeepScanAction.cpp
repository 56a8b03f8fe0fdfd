#include "app/lists/DeepScanAction.h"

#include "common/Settings.h"

#include <QAction>

namespace tsl {

namespace {

const QString kKey = QStringLiteral("DeepScan");

}  // namespace

bool deepScanSetting() {
    const QString value = settings::read(kKey, QStringLiteral("0")).trimmed();
    return value == QStringLiteral("1") ||
           value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

void setDeepScanSetting(bool deep) {
    settings::write(kKey, deep ? QStringLiteral("1") : QStringLiteral("0"));
}

QAction* makeDeepScanAction(QObject* parent) {
    auto* action = new QAction(
        QStringLiteral("Also search links, notes, text boxes, headers and footers"), parent);
    action->setObjectName(QStringLiteral("DeepScanAction"));
    action->setCheckable(true);
    action->setChecked(deepScanSetting());
    QObject::connect(action, &QAction::toggled, action,
                     [](bool deep) { setDeepScanSetting(deep); });
    return action;
}

}  // namespace tsl
