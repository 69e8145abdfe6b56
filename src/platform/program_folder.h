// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The folder of the running executable (no trailing "/").
QString programFolder();

// Makes SIGTERM, SIGINT and SIGHUP end the event loop the normal way, so that the
// program's exit steps still run. Call once, after the application object exists.
void quitOnTerminationSignals();
