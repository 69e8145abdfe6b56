// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/recording_panel.h"

#include <QCloseEvent>

RecordingPanel::RecordingPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("RecordingPanel"));
    setWindowTitle(QStringLiteral("录制面板"));
    resize(420, 150);
}

void RecordingPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    if (onClose_)
        onClose_();
}
