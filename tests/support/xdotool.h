// SPDX-License-Identifier: GPL-3.0-or-later
// Real X input for black-box tests: xdotool run while this program keeps handling events.
#pragma once

#include "support/wait.h"

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Runs xdotool with these arguments; true when it ended well.
inline bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForStarted(5000))
        return false;
    if (!waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000))
        return false;
    QTest::qWait(50);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The arguments that move the pointer to a screen point. The server takes the motion before
// whatever follows it, in the same run or a later one, so nothing waits for it here: xdotool's
// own wait (--sync) waits for a motion event, which never comes when the pointer is there
// already, and then gives up only after many seconds.
inline QStringList at(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}
