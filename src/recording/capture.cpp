// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/capture.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "recording/cursor_picture.h"
#include "recording/record_pipeline.h"
#include "recording/recorder.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"

#include <cmath>

namespace {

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
bool afterStoredFrame(RecordingHost& host, bool checkLimits)
{
    RecordingGlobals& rec = host.recording();
    const double size = std::round(rec.recordedBytes / 1048576.0 * 100.0) / 100.0;
    host.setStatusPart(1, QStringLiteral("帧数：%1").arg(rec.frameCounter));
    host.setStatusPart(2, QStringLiteral("大小：%1Mb").arg(QString::number(size, 'g', 15)));
    const bool frameLimitReached = rec.frameLimit != 0 && rec.frameCounter >= rec.frameLimit;
    const bool sizeLimitReached = rec.sizeLimitMb != 0 && size - rec.sizeLimitMb >= -0.0000001;
    const bool stop = checkLimits && (frameLimitReached || sizeLimitReached);
    if (stop)
        toggleRecording(host);
    rec.frameCounter += 1;
    return stop;
}

// The store has told the user why it could not take the frame (a full disk, say): the
// recording ends there, keeping what it has, instead of failing again on every tick.
void stopAfterFailedStore(RecordingHost& host)
{
    if (host.recording().recorderState == RecorderState::recording)
        toggleRecording(host);
}

void recordPicture(RecordingHost& host, const Snapshot& shot, std::optional<QPoint> mouse)
{
    RecordingGlobals& rec = host.recording();
    FrameStore& store = host.core().frameStore;
    // The picture encoded since the last tick goes in first; a limit it reaches ends
    // the recording before this one is taken in.
    const StoreOutcome collected = rec.pipeline.collect(rec, store);
    if (collected == StoreOutcome::Stored && afterStoredFrame(host, true))
        return;
    if (collected == StoreOutcome::Failed) {
        stopAfterFailedStore(host);
        return;
    }
    QImage picture = shot.picture;
    if (host.recordCursor() && !rec.recordBoardOnly && mouse)
        picture = withCursor(host.board(), rec, picture, *mouse - shot.origin - kCursorHotSpot);
    const StoreOutcome outcome =
        rec.pipeline.dispatch(rec, store, picture, host.timerInterval(), host.core().frameFormat);
    if (outcome == StoreOutcome::Stored)
        afterStoredFrame(host, true);
    else if (outcome == StoreOutcome::Failed)
        stopAfterFailedStore(host);
}

void appendScreenshot(RecordingHost& host, const QImage& picture)
{
    FrameStore& store = host.core().frameStore;
    if (!store.addFrame(encodeBmp(picture)))
        return;
    host.recording().frameCounter = store.count();
    host.refreshFrameRows();
    setFrameBackgroundShape(store, host.board(), store.count());
}

} // namespace

std::optional<Snapshot> takeSnapshot(RecordingGlobals& rec)
{
    if (!rec.captureSource)
        return std::nullopt;
    CaptureSource& source = *rec.captureSource;
    Snapshot shot;
    switch (rec.sourceKind) {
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
    if (shot.picture.isNull() || shot.picture.width() < 1 || shot.picture.height() < 1) {
        qCWarning(lcRecording) << "no picture from the capture source" << int(rec.sourceKind);
        return std::nullopt;
    }
    return shot;
}

void showPictureOnBoard(BoardGlobals& board, const QImage& picture)
{
    board.mainBoard.drawPicture(picture, 0, 0, picture.width(), picture.height());
    notifyMainBoardChanged(board);
}

namespace {

void actOnCapture(RecordingHost& host, const Snapshot& shot, std::optional<QPoint> mouse)
{
    RecordingGlobals& rec = host.recording();
    if (rec.resizeOnNextCapture) {
        rec.resizeOnNextCapture = false;
        BoardGlobals& board = host.board();
        board.mainBoard.resize(shot.picture.width(), shot.picture.height());
        resizeWorkBoards(board);
        notifyMainBoardChanged(board);
    }

    if (rec.recorderState == RecorderState::recording) {
        recordPicture(host, shot, mouse);
        return;
    }
    showPictureOnBoard(host.board(), shot.picture);
    if (rec.recorderState == RecorderState::oneShot) {
        rec.recorderState = RecorderState::idle;
        return;
    }
    appendScreenshot(host, shot.picture);
}

} // namespace

QString windowSourceProblem(RecordingGlobals& rec)
{
    if (rec.sourceKind != CaptureSourceKind::Window || !rec.captureSource || !rec.captureSource->available())
        return {};
    if (rec.captureWindow == 0)
        return QStringLiteral("请先选择录制窗口");
    switch (rec.captureSource->windowShowing(rec.captureWindow)) {
    case WindowShowing::Gone: return QStringLiteral("录制窗口已关闭，请重新选择录制窗口");
    case WindowShowing::Hidden: return QStringLiteral("录制窗口已最小化或隐藏，请先让它显示出来");
    case WindowShowing::Shown: break;
    }
    return {};
}

bool reportWindowSourceProblem(RecordingHost& host)
{
    const QString problem = windowSourceProblem(host.recording());
    if (problem.isEmpty())
        return false;
    qCWarning(lcRecording) << "window" << Qt::hex << host.recording().captureWindow << "cannot be captured:" << problem;
    host.core().prompts->message(problem, QStringLiteral("提示："), PromptIcon::Information);
    return true;
}

void capturePicture(RecordingHost& host)
{
    RecordingGlobals& rec = host.recording();
    if (!windowSourceProblem(rec).isEmpty()) {
        // Stopped before the message: its event loop must not run further ticks.
        if (rec.recorderState == RecorderState::recording)
            toggleRecording(host);
        reportWindowSourceProblem(host);
        return;
    }
    const std::optional<QPoint> mouse = rec.captureSource ? rec.captureSource->pointerPosition() : std::nullopt;
    const std::optional<Snapshot> shot = takeSnapshot(rec);
    if (!shot) {
        if (rec.recorderState == RecorderState::recording)
            rec.pendingDelayMs += host.timerInterval();
        return;
    }
    actOnCapture(host, *shot, mouse);
}

void capturePictureFrom(RecordingHost& host, const Snapshot& shot)
{
    if (shot.picture.isNull() || shot.picture.width() < 1 || shot.picture.height() < 1)
        return;
    RecordingGlobals& rec = host.recording();
    actOnCapture(host, shot, rec.captureSource ? rec.captureSource->pointerPosition() : std::nullopt);
}

void finishRecordedFrames(RecordingHost& host)
{
    RecordingGlobals& rec = host.recording();
    if (rec.pipeline.collect(rec, host.core().frameStore) == StoreOutcome::Stored)
        afterStoredFrame(host, false);
}

void captureToFrame(RecordingHost& host)
{
    RecordingGlobals& rec = host.recording();
    if (host.core().longLoopRunning || rec.recorderState != RecorderState::idle)
        return;
    rec.resizeOnNextCapture = true;
    capturePicture(host);
}
