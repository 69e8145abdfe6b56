// SPDX-License-Identifier: GPL-3.0-or-later
// The one offscreen application a fuzz target needs for QImage and fonts, made on the
// first input, with Qt's own messages silenced.
#pragma once

#include <QGuiApplication>

inline void ensureFuzzApplication()
{
    static int argc = 3;
    static char arg0[] = "fuzz", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}
