// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/status_parts.h"

#include "app/app_state.h"
#include "app/main_window.h"

#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace {

constexpr int kParts = 3;

QLabel* part(MainWindow& window, int index)
{
    if (index < 0 || index >= kParts)
        return nullptr;
    QStatusBar* bar = window.statusBar();
    const auto name = [](int i) { return QStringLiteral("状态条1_%1").arg(i); };
    if (!bar->findChild<QLabel*>(name(0), Qt::FindDirectChildrenOnly)) {
        for (int i = 0; i < kParts; ++i) {
            auto* label = new QLabel(bar);
            label->setObjectName(name(i));
            label->setMinimumWidth(i == 0 ? 220 : 120);
            bar->addWidget(label);
        }
    }
    return bar->findChild<QLabel*>(name(index), Qt::FindDirectChildrenOnly);
}

} // namespace

void setStatusPart(MainWindow& window, int index, const QString& text)
{
    if (QLabel* label = part(window, index))
        label->setText(text);
}

QString statusPartText(MainWindow& window, int index)
{
    QLabel* label = part(window, index);
    return label ? label->text() : QString();
}

void showFrameFigures(MainWindow& window)
{
    AppState& state = window.state();
    if (state.recording.recordingOpen)
        return;
    qint64 bytes = 0;
    for (const FrameRecord& frame : state.core.frameStore.frameList())
        bytes += frame.length;
    const double size = std::round(double(bytes) / 1048576.0 * 100.0) / 100.0;
    setStatusPart(window, 1, QStringLiteral("帧数：%1").arg(state.core.frameStore.count()));
    setStatusPart(window, 2, QStringLiteral("大小：%1Mb").arg(QString::number(size, 'g', 15)));
    if (window.recordingTimeShown()) {
        setStatusPart(window, 0, QString());
        window.setRecordingTimeShown(false);
    }
}
