// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/capture.h"

#include "board/board_state.h"
#include "core/app_state.h"
#include "core/frame_display.h"
#include "core/main_window.h"
#include "platform/picture.h"
#include "recording/cursor_picture.h"
#include "recording/record_pipeline.h"
#include "recording/recorder.h"
#include "recording/recording_panel.h"
#include "recording/status_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>

#include <cmath>

namespace {

bool checked(MainWindow& window, const char* item)
{
    QAction* action = window.menus().action(QString::fromUtf8(item));
    return action && action->isChecked();
}

// The recorded picture with the pointer drawn in, cut to the board's size as the
// composite board holds it.
QImage withCursor(BoardGlobals& board, RecordingGlobals& rec, const QImage& picture, QPoint cursorAt)
{
    if (rec.cursorPicture.isNull())
        rec.cursorPicture = builtInCursorPicture();
    Canvas& composite = board.compositeBoard;
    composite.setBackgroundPicture(picture);
    composite.clear();
    composite.drawPicture(rec.cursorPicture, cursorAt.x(), cursorAt.y(), rec.cursorPicture.width(),
                          rec.cursorPicture.height());
    return composite.image();
}

// A frame was stored: the status bar, then the limits. True when a limit stopped the
// recording.
bool afterStoredFrame(MainWindow& window, bool checkLimits)
{
    RecordingGlobals& rec = window.state().recording;
    const double size = std::round(rec.recordedBytes / 1048576.0 * 100.0) / 100.0;
    setStatusPart(window, 1, QStringLiteral("帧数：%1").arg(rec.frameCounter));
    setStatusPart(window, 2, QStringLiteral("大小：%1Mb").arg(QString::number(size, 'g', 15)));
    const bool frameLimitReached = rec.frameLimit != 0 && rec.frameCounter >= rec.frameLimit;
    const bool sizeLimitReached = rec.sizeLimitMb != 0 && size - rec.sizeLimitMb >= -0.0000001;
    const bool stop = checkLimits && (frameLimitReached || sizeLimitReached) && rec.toggleRecording;
    if (stop)
        rec.toggleRecording();
    rec.frameCounter += 1;
    return stop;
}

// The store has told the user why it could not take the frame (a full disk, say): the
// recording ends there, keeping what it has, instead of failing again on every tick.
void stopAfterFailedStore(MainWindow& window)
{
    if (window.state().recording.recorderState == RecorderState::recording)
        toggleRecording(window);
}

void recordPicture(MainWindow& window, const Snapshot& shot, std::optional<QPoint> mouse)
{
    AppState& state = window.state();
    RecordingGlobals& rec = state.recording;
    // The picture encoded since the last tick goes in first; a limit it reaches ends
    // the recording before this one is taken in.
    const StoreOutcome collected = rec.pipeline.collect(rec, state.core.frameStore);
    if (collected == StoreOutcome::Stored && afterStoredFrame(window, true))
        return;
    if (collected == StoreOutcome::Failed) {
        stopAfterFailedStore(window);
        return;
    }
    RecordingPanel* panel = window.recordingPanel();
    QImage picture = shot.picture;
    if (panel && panel->cursorCheck()->isChecked() && !rec.recordBoardOnly && mouse)
        picture = withCursor(state.board, rec, picture, *mouse - shot.origin - kCursorHotSpot);
    const StoreOutcome outcome =
        rec.pipeline.dispatch(rec, state.core.frameStore, picture, window.recordTimer()->interval());
    if (outcome == StoreOutcome::Stored)
        afterStoredFrame(window, true);
    else if (outcome == StoreOutcome::Failed)
        stopAfterFailedStore(window);
}

void appendScreenshot(MainWindow& window, const QImage& picture)
{
    AppState& state = window.state();
    FrameStore& store = state.core.frameStore;
    if (!store.addFrame(encodeBmp(picture)))
        return;
    state.recording.frameCounter = store.count();
    window.refreshFrameMarks();
    setFrameBackgroundShape(state, state.recording.frameCounter);
}

} // namespace

CaptureSourceKind checkedCaptureSource(MainWindow& window)
{
    if (checked(window, "录制/录制区域/全屏"))
        return CaptureSourceKind::FullScreen;
    if (checked(window, "录制/录制区域/指定窗口"))
        return CaptureSourceKind::Window;
    if (checked(window, "录制/录制区域/圈选区域"))
        return CaptureSourceKind::Region;
    return CaptureSourceKind::FullScreen;
}

std::optional<Snapshot> takeSnapshot(MainWindow& window)
{
    RecordingGlobals& rec = window.state().recording;
    if (!rec.captureSource)
        return std::nullopt;
    CaptureSource& source = *rec.captureSource;
    Snapshot shot;
    switch (checkedCaptureSource(window)) {
    case CaptureSourceKind::FullScreen:
        shot.picture = source.grabScreen();
        break;
    case CaptureSourceKind::Window: {
        const std::optional<QRect> rect = source.windowRect(rec.captureWindow);
        if (!rect)
            return std::nullopt;
        shot.picture = source.grabWindow(rec.captureWindow);
        // A window partly off the screen gives its visible part.
        shot.origin = QPoint(std::max(rect->left(), 0), std::max(rect->top(), 0));
        break;
    }
    case CaptureSourceKind::Region: {
        const Rect& r = rec.recordRegion;
        const QRect rect = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized();
        shot.picture = source.grabRect(rect);
        shot.origin = QPoint(std::max(rect.left(), 0), std::max(rect.top(), 0));
        break;
    }
    }
    if (shot.picture.isNull() || shot.picture.width() < 1 || shot.picture.height() < 1)
        return std::nullopt;
    return shot;
}

void showPictureOnBoard(AppState& state, const QImage& picture)
{
    BoardGlobals& board = state.board;
    board.mainBoard.drawPicture(picture, 0, 0, picture.width(), picture.height());
    notifyMainBoardChanged(board);
}

namespace {

void actOnCapture(MainWindow& window, const Snapshot& shot, std::optional<QPoint> mouse)
{
    AppState& state = window.state();
    RecordingGlobals& rec = state.recording;
    if (rec.resizeOnNextCapture) {
        rec.resizeOnNextCapture = false;
        BoardGlobals& board = state.board;
        board.mainBoard.resize(shot.picture.width(), shot.picture.height());
        resizeWorkBoards(board);
        notifyMainBoardChanged(board);
    }

    if (rec.recorderState == RecorderState::recording) {
        recordPicture(window, shot, mouse);
        return;
    }
    showPictureOnBoard(state, shot.picture);
    if (rec.recorderState == RecorderState::oneShot) {
        rec.recorderState = RecorderState::idle;
        return;
    }
    appendScreenshot(window, shot.picture);
}

} // namespace

void capturePicture(MainWindow& window)
{
    RecordingGlobals& rec = window.state().recording;
    const std::optional<QPoint> mouse = rec.captureSource ? rec.captureSource->pointerPosition() : std::nullopt;
    const std::optional<Snapshot> shot = takeSnapshot(window);
    if (!shot) {
        if (rec.recorderState == RecorderState::recording)
            rec.pendingDelayMs += window.recordTimer()->interval();
        return;
    }
    actOnCapture(window, *shot, mouse);
}

void capturePictureFrom(MainWindow& window, const Snapshot& shot)
{
    if (shot.picture.isNull() || shot.picture.width() < 1 || shot.picture.height() < 1)
        return;
    RecordingGlobals& rec = window.state().recording;
    actOnCapture(window, shot, rec.captureSource ? rec.captureSource->pointerPosition() : std::nullopt);
}

void finishRecordedFrames(MainWindow& window)
{
    RecordingGlobals& rec = window.state().recording;
    if (rec.pipeline.collect(rec, window.state().core.frameStore) == StoreOutcome::Stored)
        afterStoredFrame(window, false);
}

void captureToFrame(MainWindow& window)
{
    AppState& state = window.state();
    if (state.core.longLoopRunning || state.recording.recorderState != RecorderState::idle)
        return;
    state.recording.resizeOnNextCapture = true;
    capturePicture(window);
}
