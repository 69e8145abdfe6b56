// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_hosts.h"

#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "app/status_parts.h"
#include "platform/paced_timer.h"
#include "core/frame_marks.h"
#include "recording/recorder.h"
#include "recording/recording_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

namespace {

QString caption(const char* text)
{
    return QString::fromUtf8(text);
}

void check(MainWindow& window, const char* path, bool on)
{
    if (QAction* item = window.menus().action(QString::fromUtf8(path)))
        item->setChecked(on);
}

} // namespace

WindowRecordingHost::WindowRecordingHost(MainWindow& window) : RecordingHost(window.hostParts()), window_(window) {}

RecordingState& WindowRecordingHost::recording()
{
    return window_.state().recording;
}

void WindowRecordingHost::startTimer(int intervalMs)
{
    window_.recordTimer()->start(intervalMs);
}

void WindowRecordingHost::stopTimer()
{
    window_.recordTimer()->stop();
    window_.recordTimer()->setInterval(0);
}

int WindowRecordingHost::timerInterval() const
{
    return window_.recordTimer()->interval();
}

void WindowRecordingHost::startWindowPicking()
{
    window_.findWindowTimer()->start(200);
}

void WindowRecordingHost::stopWindowPicking()
{
    window_.findWindowTimer()->stop();
}

bool WindowRecordingHost::windowPicking() const
{
    return window_.findWindowTimer()->isActive();
}

QString WindowRecordingHost::rateText() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel ? panel->rateBox()->currentText() : QString();
}

QString WindowRecordingHost::frameLimitText() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel ? panel->frameLimitBox()->currentText() : QString();
}

QString WindowRecordingHost::sizeLimitText() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel ? panel->sizeLimitBox()->currentText() : QString();
}

int WindowRecordingHost::frameFormatIndex() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel ? panel->formatBox()->currentIndex() : pictureFormatNumber(window_.state().core.frameFormat);
}

bool WindowRecordingHost::recordCursor() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel && panel->cursorCheck()->isChecked();
}

bool WindowRecordingHost::recordSound() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel && panel->soundCheck()->isChecked();
}

bool WindowRecordingHost::loopPlayback() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel && panel->loopCheck()->isChecked();
}

void WindowRecordingHost::setStatusPart(int part, const QString& text)
{
    ::setStatusPart(window_, part, text);
    if (part == 0)
        window_.setRecordingTimeShown(window_.state().recording.recordingOpen);
}

void WindowRecordingHost::showRecordingNotice(const QString& text)
{
    QSystemTrayIcon* tray = window_.trayIcon();
    if (tray && tray->isVisible())
        tray->showMessage(window_.windowTitle(), text, QSystemTrayIcon::Warning, 10000);
    else
        window_.statusBar()->showMessage(text, 10000);
}

void WindowRecordingHost::showRecorderState()
{
    const RecordingState& rec = window_.state().recording;
    if (RecordingPanel* panel = window_.recordingPanel()) {
        const bool recording = rec.recordingOpen;
        panel->recordButton()->setText(caption(recording ? kStopRecordCaption : kRecordCaption));
        panel->pauseButton()->setText(caption(recording && rec.paused ? kResumeCaption : kPauseCaption));
        panel->pauseButton()->setEnabled(recording);
        panel->playButton()->setText(caption(rec.playbackOpen ? kStopPlayCaption : kPlayCaption));
    }
    check(window_, "录制/录制区域/全屏", rec.sourceKind == CaptureSourceKind::FullScreen);
    check(window_, "录制/录制区域/圈选区域", rec.sourceKind == CaptureSourceKind::Region);
    check(window_, "录制/录制区域/指定窗口", rec.sourceKind == CaptureSourceKind::Window);
}

void WindowRecordingHost::showMinimiseWhileRecording()
{
    check(window_, "录制/录制时最小化", window_.state().recording.minimiseWhileRecording);
}

std::vector<ScreenWindow> WindowRecordingHost::minimiseToTray()
{
    return window_.minimiseToTray();
}

void WindowRecordingHost::settleMinimised()
{
    window_.settleMinimised();
}

void WindowRecordingHost::restoreFromTray()
{
    window_.restoreFromTray();
}

bool WindowRecordingHost::windowMinimised() const
{
    return window_.isMinimized();
}

bool WindowRecordingHost::windowVisible() const
{
    return window_.isVisible();
}

ScreenWindow WindowRecordingHost::ownWindow() const
{
    return ScreenWindow(window_.internalWinId());
}

void WindowRecordingHost::refreshFrameRows()
{
    // The recording's own frames: the time it showed is still theirs.
    const bool timeShown = window_.recordingTimeShown();
    window_.setRecordingTimeShown(false);
    refreshFrameMarks(window_.state().core.frameStore, window_.frameView(), true);
    window_.setRecordingTimeShown(timeShown);
}

void WindowRecordingHost::showFirstFrame()
{
    FramePanel* frames = window_.framePanel();
    if (!frames || frames->rowCount() == 0)
        return;
    QTreeWidget* list = frames->frameList();
    // Setting the same row again would not announce it: show the frame either way.
    if (list->currentItem() == list->topLevelItem(0))
        list->setCurrentItem(nullptr);
    list->setCurrentItem(list->topLevelItem(0));
}

WindowExportHost::WindowExportHost(MainWindow& window) : ExportHost(window.hostParts()), window_(window) {}

BoardLook WindowExportHost::boardLook() const
{
    return boardLookOf(window_.state().board.canvases);
}

ExportState& WindowExportHost::exporting()
{
    return window_.state().exporting;
}

void WindowExportHost::stopRecording()
{
    if (window_.state().recording.recordingOpen)
        toggleRecording(window_.recordingHost());
}

std::optional<QString> WindowExportHost::recordingRateText() const
{
    const RecordingPanel* panel = window_.recordingPanel();
    return panel ? std::optional<QString>(panel->rateBox()->currentText()) : std::nullopt;
}

bool WindowExportHost::recordSound() const
{
    return window_.recordingHost().recordSound();
}
