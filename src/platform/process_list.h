// SPDX-License-Identifier: GPL-3.0-or-later
// The running processes, read from /proc, and the names a program is known by there.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct ProcessEntry {
    qint64 pid = 0;
    QString comm;  // /proc/<pid>/comm: the kernel's name, at most 15 bytes
    QString argv0; // the first word of /proc/<pid>/cmdline, as the program was started
};

// Every process under `procRoot` (normally "/proc"), lowest id first. Processes that end
// while the folder is read are left out.
QList<ProcessEntry> listProcesses(const QString& procRoot = QStringLiteral("/proc"));

// The first NUL-ended word of a cmdline file's bytes; all of them when there is no NUL.
QString commandWord(const QByteArray& cmdline);

// True when the process runs the program `exeName` ("Photoshop.exe"): its comm or the
// last part of its argv[0] (after "/" or "\", as Wine shows Windows paths) equals the
// name, or the name without ".exe", letter case ignored.
bool processRuns(const ProcessEntry& process, const QString& exeName);
