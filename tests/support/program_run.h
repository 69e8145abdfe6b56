// SPDX-License-Identifier: GPL-3.0-or-later
// Starting a copy of the real program for black-box tests.
#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

// Starts `binary` on the X platform, its output forwarded, from a working folder that is
// not the program folder (the program finds its folder from its own path).
inline bool startProgram(QProcess& program, const QString& binary)
{
    program.setWorkingDirectory(QDir::tempPath());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(binary, {});
    return program.waitForStarted();
}
