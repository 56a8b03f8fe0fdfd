#include "app/window/EventPacer.h"

#include <QCoreApplication>

namespace tsl {

bool EventPacer::pass() {
    if (last_.isValid() && last_.elapsed() < kIntervalMs) {
        return false;
    }
    QCoreApplication::processEvents();
    // Counted from the end: a long turn of handlers is not followed at once by another.
    last_.start();
    return true;
}

}  // namespace tsl
