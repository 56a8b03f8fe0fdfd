/*
 * Builds the boxes' title from the product name. Trailing words are dropped until the text fits
 * kMaxApplicationTitle characters, then any remaining excess is cut.
 */
#include "app/window/ApplicationTitle.h"

namespace tsl {

QString ApplicationTitleFrom(const QString& productName) {
    QString title = productName;
    if (title.contains(QLatin1Char(' '))) {
        do {
            title.truncate(title.lastIndexOf(QLatin1Char(' ')));
        } while (title.size() > kMaxApplicationTitle && title.contains(QLatin1Char(' ')));
    }
    return title.left(kMaxApplicationTitle);
}

}  // namespace tsl
