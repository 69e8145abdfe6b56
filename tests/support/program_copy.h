// SPDX-License-Identifier: GPL-3.0-or-later
// The real program run from a copy in a folder of its own, on a chosen Qt platform,
// and xdotool run while this program keeps handling its events.
#pragma once

#include "support/wait.h"
#include "support/xdotool.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// Copies the program into `folder` as "tamberly" and starts it there (its working
// folder elsewhere: the program folder is where the binary lies). False on failure.
inline bool startProgramCopy(QProcess& program, const QString& folder, const QString& platform)
{
    const QString binary = QDir(folder).filePath(QStringLiteral("tamberly"));
    if (!QFile::exists(binary) && !QFile::copy(QStringLiteral(TAMBERLY_BINARY), binary))
        return false;
    program.setWorkingDirectory(QDir::tempPath());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    program.setProcessEnvironment(env);
    program.start(binary, {});
    return program.waitForStarted();
}
