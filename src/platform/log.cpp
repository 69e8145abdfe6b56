// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log.h"

Q_LOGGING_CATEGORY(lcX11, "tamberly.x11")
Q_LOGGING_CATEGORY(lcFiles, "tamberly.files")
Q_LOGGING_CATEGORY(lcCore, "tamberly.core")
Q_LOGGING_CATEGORY(lcBoard, "tamberly.board")
Q_LOGGING_CATEGORY(lcRecording, "tamberly.recording")
Q_LOGGING_CATEGORY(lcRecordingFigures, "tamberly.recording.figures", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExport, "tamberly.export")
Q_LOGGING_CATEGORY(lcUpdate, "tamberly.update")
Q_LOGGING_CATEGORY(lcApp, "tamberly.app")
