// SPDX-License-Identifier: GPL-3.0-or-later
// The logging categories: one per subsystem. A fallback that hides a failure from the
// user (a frame stored in another format, an empty grab, a settings write that failed)
// logs a warning on its subsystem's category.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcX11)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcBoard)
Q_DECLARE_LOGGING_CATEGORY(lcRecording)
// A recording's figures at its end (ticks, pictures taken, frames stored); off unless
// QT_LOGGING_RULES turns its debug messages on.
Q_DECLARE_LOGGING_CATEGORY(lcRecordingFigures)
Q_DECLARE_LOGGING_CATEGORY(lcExport)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
