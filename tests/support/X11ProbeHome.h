#pragma once

#include "common/Paths.h"
#include "common/Settings.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace tsl::test {

// For a probe that runs the window under an X server: settings and a program folder of its
// own for as long as it lives.
class X11ProbeHome {
public:
    X11ProbeHome() {
        settings::useFile(dir.filePath("settings.ini"));
        setProgramFolder(dir.path());
    }
    ~X11ProbeHome() {
        settings::useFile(QString());
        setProgramFolder(QString());
    }
    X11ProbeHome(const X11ProbeHome&) = delete;
    X11ProbeHome& operator=(const X11ProbeHome&) = delete;

    // False, saying so, when Qt does not run on an X server.
    static bool onX11() {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            return true;
        }
        std::fprintf(stderr, "FAIL: not running on an X server\n");
        return false;
    }

    QTemporaryDir dir;
};

}  // namespace tsl::test
