// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/recorder.h"

#include "core/app_state.h"
#include "core/frame_panel.h"
#include "core/main_window.h"
#include "platform/picture.h"
#include "platform/text_number.h"
#include "recording/capture.h"
#include "recording/cursor_picture.h"
#include "recording/recording_panel.h"
#include "recording/status_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>

namespace {

QString caption(const char* text)
{
    return QString::fromUtf8(text);
}

bool recordingRuns(RecordingPanel& panel)
{
    return panel.recordButton()->text() != caption(kRecordCaption);
}

bool playbackRuns(RecordingPanel& panel)
{
    return panel.playButton()->text() != caption(kPlayCaption);
}

void stopRecording(MainWindow& window, RecordingPanel& panel)
{
    AppState& state = window.state();
    finishRecordedFrames(window);
    state.recording.recorderState = RecorderState::idle;
    window.refreshFrameMarks();
    window.recordTimer()->stop();
    window.recordTimer()->setInterval(0);
    panel.recordButton()->setText(caption(kRecordCaption));
    panel.pauseButton()->setText(caption(kPauseCaption));
    panel.pauseButton()->setEnabled(false);
    if (window.isMinimized() || (state.recording.minimisedForRecording && !window.isVisible()))
        window.restoreFromTray();
    state.recording.minimisedForRecording = false;
    FramePanel* frames = window.framePanel();
    if (frames && state.core.frameStore.count() > 0 && frames->rowCount() > 0) {
        // Setting the same row again would not announce it: show the frame either way.
        if (frames->frameList()->currentItem() == frames->frameList()->topLevelItem(0))
            frames->frameList()->setCurrentItem(nullptr);
        frames->frameList()->setCurrentItem(frames->frameList()->topLevelItem(0));
    }
}

void startRecording(MainWindow& window, RecordingPanel& panel)
{
    AppState& state = window.state();
    RecordingGlobals& rec = state.recording;
    if (playbackRuns(panel))
        togglePlayback(window);
    FrameStore& store = state.core.frameStore;
    if (!store.isOpen())
        store.reopen();
    store.clearFrameStore();
    rec.recordClock.start();
    rec.recorderState = RecorderState::recording;
    rec.lastCapture.clear();
    rec.lastPicture = QImage();
    rec.pendingDelayMs = 0;
    rec.frameLimit = readLimit(panel.frameLimitBox()->currentText());
    rec.sizeLimitMb = readLimit(panel.sizeLimitBox()->currentText());
    rec.recordedBytes = 0;
    rec.frameCounter = 1;
    rec.captureIntervalMs = readCaptureInterval(panel.rateBox()->currentText());
    rec.pipeline.discard();
    rec.pipeline.setBackground(rec.captureIntervalMs < kBackgroundEncodeBelowMs);
    if (panel.cursorCheck()->isChecked() && rec.cursorPicture.isNull())
        rec.cursorPicture = builtInCursorPicture();
    rec.frameFormat = panel.formatBox()->currentIndex();
    QAction* minimise = window.menus().action(QStringLiteral("录制/录制时最小化"));
    if (minimise && minimise->isChecked() && !panel.boardOnlyCheck()->isChecked()) {
        rec.minimisedForRecording = true;
        window.minimiseToTray();
    }
    rec.resizeOnNextCapture = true;
    window.recordTimer()->start(rec.captureIntervalMs);
    panel.recordButton()->setText(caption(kStopRecordCaption));
    panel.pauseButton()->setEnabled(true);
}

} // namespace

int readCaptureInterval(const QString& text)
{
    double ms = 0;
    if (text.endsWith(QStringLiteral("秒")))
        ms = std::trunc(textToReal(text.chopped(1)) * 1000.0);
    else {
        const int n = textToInt(text);
        ms = n == 0 ? 0 : std::trunc(1000.0 / n);
    }
    if (!(ms >= 1))
        return 1;
    return ms > kMaxCaptureIntervalMs ? kMaxCaptureIntervalMs : int(ms);
}

int readLimit(const QString& text)
{
    return std::max(0, textToInt(text));
}

void toggleRecording(MainWindow& window)
{
    RecordingPanel* panel = window.recordingPanel();
    if (!panel)
        return;
    if (recordingRuns(*panel)) {
        stopRecording(window, *panel);
        return;
    }
    if (window.state().core.longLoopRunning)
        return;
    startRecording(window, *panel);
}

void togglePause(MainWindow& window)
{
    RecordingPanel* panel = window.recordingPanel();
    if (!panel || !recordingRuns(*panel))
        return;
    RecordingGlobals& rec = window.state().recording;
    const bool sound = panel->soundCheck()->isChecked();
    if (panel->pauseButton()->text() == caption(kPauseCaption)) {
        window.recordTimer()->stop();
        window.recordTimer()->setInterval(0);
        panel->pauseButton()->setText(caption(kResumeCaption));
        if (sound)
            rec.soundRecorder.pause();
    } else {
        window.recordTimer()->start(rec.captureIntervalMs);
        panel->pauseButton()->setText(caption(kPauseCaption));
        if (sound)
            rec.soundRecorder.resume();
    }
}

void togglePlayback(MainWindow& window)
{
    RecordingPanel* panel = window.recordingPanel();
    if (!panel)
        return;
    AppState& state = window.state();
    RecordingGlobals& rec = state.recording;
    if (playbackRuns(*panel)) {
        rec.frameCounter = 0;
        window.recordTimer()->stop();
        window.recordTimer()->setInterval(0);
        panel->playButton()->setText(caption(kPlayCaption));
        rec.recorderState = RecorderState::idle;
        return;
    }
    if (state.core.frameStore.count() == 0) {
        state.prompts->message(QStringLiteral("没有可播放的动画"), {}, PromptIcon::Information);
        return;
    }
    if (recordingRuns(*panel))
        toggleRecording(window);
    rec.frameCounter = 1;
    rec.recorderState = RecorderState::playing;
    window.recordTimer()->start(1);
    panel->playButton()->setText(caption(kStopPlayCaption));
}

void recordingTick(MainWindow& window)
{
    AppState& state = window.state();
    RecordingGlobals& rec = state.recording;
    // A message box shown during a tick runs its own event loop; ticks that come in
    // meanwhile are left out rather than nested.
    if (rec.tickRunning)
        return;
    rec.tickRunning = true;
    const auto done = qScopeGuard([&rec] { rec.tickRunning = false; });
    switch (rec.recorderState) {
    case RecorderState::recording: {
        capturePicture(window);
        const qint64 s = rec.recordClock.isValid() ? rec.recordClock.elapsed() / 1000 : 0;
        setStatusPart(window, 0, QStringLiteral("时长：%1分%2秒").arg(s / 60).arg(s % 60));
        break;
    }
    case RecorderState::playing: {
        FrameStore& store = state.core.frameStore;
        const int n = rec.frameCounter;
        if (n >= 1 && n <= store.count()) {
            if (const std::optional<QByteArray> bytes = store.readFramePicture(n)) {
                const std::optional<QImage> picture = decodePicture(*bytes);
                BoardGlobals& board = state.board;
                if (picture)
                    board.mainBoard.setBackgroundPicture(*picture);
                else
                    board.mainBoard.clearBackgroundPicture();
                board.mainBoard.clear();
                notifyMainBoardChanged(board);
            }
            setStatusPart(window, 1, QStringLiteral("第%1帧").arg(n));
            const int delay = store.frame(n).delayMs;
            window.recordTimer()->start(delay > 0 ? delay : 1);
            rec.frameCounter = n + 1;
        } else {
            RecordingPanel* panel = window.recordingPanel();
            if (panel && panel->loopCheck()->isChecked()) {
                rec.frameCounter = 1;
                window.recordTimer()->start(1);
            } else {
                rec.recorderState = RecorderState::idle;
                window.recordTimer()->stop();
                window.recordTimer()->setInterval(0);
                if (panel)
                    panel->playButton()->setText(caption(kPlayCaption));
            }
        }
        break;
    }
    case RecorderState::idle:
    case RecorderState::oneShot:
        break;
    }
}

void toggleMinimiseWhileRecording(MainWindow& window)
{
    QAction* item = window.menus().action(QStringLiteral("录制/录制时最小化"));
    if (!item)
        return;
    item->setChecked(!item->isChecked());
    window.state().core.settings->writeBool(QString::fromUtf8(kSectionRecording),
                                            QString::fromUtf8(kKeyMinimizeWhileRecording), item->isChecked());
}
