// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/capture.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "platform/log.h"
#include "recording/cursor_picture.h"
#include "recording/record_pipeline.h"
#include "recording/recorder.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A frame was stored: the status bar, then the limits. True when a limit is reached.
bool afterStoredFrame(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    const double size = std::round(rec.pipeline.stored().recordedBytes() / 1048576.0 * 100.0) / 100.0;
    host.setStatusPart(1, QStringLiteral("帧数：%1").arg(rec.frameCounter));
    host.setStatusPart(2, QStringLiteral("大小：%1Mb").arg(QString::number(size, 'g', 15)));
    const bool frameLimitReached = rec.frameLimit != 0 && rec.frameCounter >= rec.frameLimit;
    const bool sizeLimitReached = rec.sizeLimitMb != 0 && size - rec.sizeLimitMb >= -0.0000001;
    rec.frameCounter += 1;
    return frameLimitReached || sizeLimitReached;
}

enum class Stored { Going, LimitReached, Failed };

// Takes one finished picture into the frame store, its time added to the pending delay.
Stored storeRecorded(RecordingHost& host, RecordedPicture&& picture)
{
    RecordingState& rec = host.recording();
    StoredFrames& stored = rec.pipeline.stored();
    FrameStore& store = host.frames().frameStore;
    stored.addTime(picture.elapsedMs);
    // Equal pixels were found on the worker; equal bytes (a change the encoding does not
    // keep, or one the cursor covers) are caught here.
    if (picture.duplicate || stored.sameAsLast(picture))
        return Stored::Going;
    // Frames added elsewhere while recording give way to the recorded one.
    while (store.count() > rec.frameCounter - 1 && store.count() > 0)
        if (store.deleteFrame(store.count()) == 0)
            break;
    const qint32 delay = qint32(std::clamp<qint64>(stored.pendingDelayMs(), 1, std::numeric_limits<qint32>::max()));
    if (!store.addFrame(picture.bytes, 0, false, delay, picture.digest))
        return Stored::Failed; // its time stays pending
    // Frames deleted elsewhere meanwhile: the number follows the list.
    rec.frameCounter = store.count();
    stored.stored(std::move(picture));
    return afterStoredFrame(host) ? Stored::LimitReached : Stored::Going;
}

// Stores the pictures the workers have finished, in capture order; with `wait`, also
// those still being made. When a limit is reached or the store fails (it has told the
// user why, a full disk say), the pictures after it are dropped and true comes back: the
// recording must end there, keeping what it has.
bool storeFinished(RecordingHost& host, bool wait)
{
    RecordingState& rec = host.recording();
    while (std::optional<RecordedPicture> picture = rec.pipeline.takeNext(wait)) {
        if (storeRecorded(host, std::move(*picture)) != Stored::Going) {
            rec.pipeline.discard();
            return true;
        }
    }
    return false;
}

void tellFallingBehind(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.toldFallingBehind)
        return;
    rec.toldFallingBehind = true;
    qCWarning(lcRecording) << "the workers are" << rec.pipeline.inFlight()
                           << "pictures behind: captures are left out, their time goes to the next frame";
    host.showRecordingNotice(QStringLiteral("电脑处理不及所选的每秒帧数，部分画面未录下（其时间计入下一帧）"));
}

void recordPicture(RecordingHost& host, const Snapshot& shot, std::optional<QPoint> mouse)
{
    RecordingState& rec = host.recording();
    CaptureJob job;
    job.picture = shot.picture;
    if (host.recordCursor() && !rec.recordBoardOnly && mouse) {
        if (rec.cursorPicture.isNull())
            rec.cursorPicture = builtInCursorPicture();
        // As the composite board would draw it: a board of the main board's size.
        const Canvas& composite = host.canvases().compositeBoard;
        job.cursor = CursorOverlay{rec.cursorPicture, *mouse - shot.origin - kCursorHotSpot, composite.size(),
                                   composite.backgroundColour()};
    }
    job.elapsedMs = std::exchange(rec.unclaimedMs, 0);
    job.frameFormat = pictureFormatNumber(host.frames().frameFormat);
    rec.pipeline.submit(std::move(job));
}

// A window that cannot be captured, as the message that says so.
QString windowShowingProblem(WindowShowing showing)
{
    switch (showing) {
    case WindowShowing::Gone:
        return QStringLiteral("录制窗口已关闭，请重新选择录制窗口");
    case WindowShowing::Hidden:
        return QStringLiteral("录制窗口已最小化或隐藏，请先让它显示出来");
    case WindowShowing::Shown:
        break;
    }
    return {};
}

// One picture of the recording's frame, taken in one go with the pointer when the
// cursor is drawn, and handed to the workers.
void recordFrame(RecordingHost& host, const RecordingFrame& frame)
{
    RecordingState& rec = host.recording();
    const bool cursor = host.recordCursor() && !rec.recordBoardOnly;
    const FrameGrab grab = rec.captureSource->grabFrame({QRect(frame.offset, frame.size), frame.window, cursor});
    if (frame.window != 0 && grab.showing != WindowShowing::Shown) {
        const QString problem = windowShowingProblem(grab.showing);
        qCWarning(lcRecording) << "window" << Qt::hex << frame.window << "cannot be captured:" << problem;
        // Stopped before the message: its event loop must not run further ticks.
        toggleRecording(host);
        host.services().prompts->message(problem, QStringLiteral("提示："), PromptIcon::Information);
        return;
    }
    // A failed grab leaves its time to the next one.
    if (!grab.ok) {
        qCWarning(lcRecording) << "no picture of the recording's area" << QRect(frame.offset, frame.size);
        return;
    }
    RecordingFigures& figures = rec.figures;
    ++figures.pictures;
    figures.lastPictureMs = rec.lastTickMs;
    if (figures.firstPictureMs < 0)
        figures.firstPictureMs = rec.lastTickMs;
    // The board takes the recording's size when the recording stops: making its
    // pictures anew now would hold up the pictures right after the first.
    if (rec.resizeOnNextCapture) {
        rec.resizeOnNextCapture = false;
        rec.boardSizeAtStop = frame.size;
    }
    CaptureJob job;
    job.picture = grab.picture;
    // What the grab did not cover lay off the screen or off the window.
    if (grab.at != QPoint(0, 0) || grab.picture.size() != frame.size)
        job.placement = FramePlacement{frame.size, grab.at, toQRgb(host.canvases().mainBoard.backgroundColour())};
    if (cursor && grab.pointer) {
        if (rec.cursorPicture.isNull())
            rec.cursorPicture = builtInCursorPicture();
        const Canvas& composite = host.canvases().compositeBoard;
        job.cursor = CursorOverlay{rec.cursorPicture, *grab.pointer - grab.areaOrigin - kCursorHotSpot, frame.size,
                                   composite.backgroundColour()};
    }
    job.elapsedMs = std::exchange(rec.unclaimedMs, 0);
    job.frameFormat = pictureFormatNumber(host.frames().frameFormat);
    rec.pipeline.submit(std::move(job));
}

void appendScreenshot(RecordingHost& host, const QImage& picture)
{
    FrameStore& store = host.frames().frameStore;
    if (!store.addFrame(encodeBmp(picture)))
        return;
    host.recording().frameCounter = store.count();
    host.refreshFrameRows();
    setFrameBackgroundShape(store, host.boardDocument(), host.canvases(), store.count());
}

} // namespace

namespace {

// The confirmed region as a screen rectangle (right and bottom exclusive in the record).
QRect regionRect(const Rect& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized();
}

} // namespace

std::optional<Snapshot> takeSnapshot(RecordingState& rec)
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
        const QRect rect = regionRect(rec.recordRegion);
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

void showPictureOnBoard(WorkBoards& canvases, const QImage& picture)
{
    canvases.mainBoard.drawPicture(picture, 0, 0, picture.width(), picture.height());
    notifyMainBoardChanged(canvases);
}

namespace {

void actOnCapture(RecordingHost& host, const Snapshot& shot, std::optional<QPoint> mouse)
{
    RecordingState& rec = host.recording();
    if (rec.resizeOnNextCapture) {
        rec.resizeOnNextCapture = false;
        sizeBoardTo(host.canvases(), shot.picture.size());
    }

    if (rec.recorderState == RecorderState::recording) {
        recordPicture(host, shot, mouse);
        return;
    }
    showPictureOnBoard(host.canvases(), shot.picture);
    if (rec.recorderState == RecorderState::oneShot) {
        rec.recorderState = RecorderState::idle;
        return;
    }
    appendScreenshot(host, shot.picture);
}

} // namespace

void sizeBoardTo(WorkBoards& canvases, QSize size)
{
    // The board keeps what it shows when it has that size already.
    if (canvases.mainBoard.size() == size)
        return;
    canvases.mainBoard.resize(size.width(), size.height());
    resizeWorkBoards(canvases);
    notifyMainBoardChanged(canvases);
}

std::optional<RecordingFrame> recordingFrameOf(RecordingState& rec)
{
    if (!rec.captureSource)
        return std::nullopt;
    CaptureSource& source = *rec.captureSource;
    const QRect screen(QPoint(0, 0), source.screenSize());
    RecordingFrame frame;
    QRect area;
    switch (rec.sourceKind) {
    case CaptureSourceKind::FullScreen:
        area = screen;
        break;
    case CaptureSourceKind::Window:
        if (const std::optional<QRect> rect = source.windowRect(rec.captureWindow)) {
            // A window partly off the screen gives its visible part.
            area = rect->intersected(screen);
            frame.window = rec.captureWindow;
            frame.offset = area.topLeft() - rect->topLeft();
        }
        break;
    case CaptureSourceKind::Region:
        area = regionRect(rec.recordRegion).intersected(screen);
        break;
    }
    if (area.isEmpty())
        return std::nullopt;
    frame.size = area.size();
    if (frame.window == 0)
        frame.offset = area.topLeft();
    return frame;
}

std::optional<QSize> snapshotSize(RecordingState& rec)
{
    const std::optional<RecordingFrame> frame = recordingFrameOf(rec);
    return frame ? std::optional<QSize>(frame->size) : std::nullopt;
}

void prepareSourceSnapshots(RecordingState& rec)
{
    if (const std::optional<QSize> size = snapshotSize(rec))
        rec.captureSource->prepareSnapshots(*size);
}

QString windowSourceProblem(RecordingState& rec)
{
    if (rec.sourceKind != CaptureSourceKind::Window || !rec.captureSource || !rec.captureSource->available())
        return {};
    if (rec.captureWindow == 0)
        return QStringLiteral("请先选择录制窗口");
    return windowShowingProblem(rec.captureSource->windowShowing(rec.captureWindow));
}

bool reportWindowSourceProblem(RecordingHost& host)
{
    const QString problem = windowSourceProblem(host.recording());
    if (problem.isEmpty())
        return false;
    qCWarning(lcRecording) << "window" << Qt::hex << host.recording().captureWindow << "cannot be captured:" << problem;
    host.services().prompts->message(problem, QStringLiteral("提示："), PromptIcon::Information);
    return true;
}

namespace {

// Whether this tick takes no picture: the recording ended because the stored frames
// reached a limit or failed (it is stopped here), or the workers are as far behind as
// memory allows (this tick's time goes to the next capture).
bool recordingHeldUp(RecordingHost& host)
{
    if (storeFinished(host, false)) {
        toggleRecording(host);
        return true;
    }
    if (host.recording().pipeline.full()) {
        ++host.recording().figures.leftOut;
        tellFallingBehind(host);
        return true;
    }
    return false;
}

} // namespace

void capturePicture(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.recorderState == RecorderState::recording && rec.recordingFrame && rec.captureSource) {
        if (recordingHeldUp(host))
            return;
        recordFrame(host, *rec.recordingFrame);
        return;
    }
    if (!windowSourceProblem(rec).isEmpty()) {
        // Stopped before the message: its event loop must not run further ticks.
        if (rec.recorderState == RecorderState::recording)
            toggleRecording(host);
        reportWindowSourceProblem(host);
        return;
    }
    if (rec.recorderState == RecorderState::recording && recordingHeldUp(host))
        return;
    const std::optional<QPoint> mouse = rec.captureSource ? rec.captureSource->pointerPosition() : std::nullopt;
    // A failed snapshot leaves its time to the next one.
    const std::optional<Snapshot> shot = takeSnapshot(rec);
    if (!shot)
        return;
    actOnCapture(host, *shot, mouse);
}

void capturePictureFrom(RecordingHost& host, const Snapshot& shot)
{
    if (shot.picture.isNull() || shot.picture.width() < 1 || shot.picture.height() < 1)
        return;
    RecordingState& rec = host.recording();
    actOnCapture(host, shot, rec.captureSource ? rec.captureSource->pointerPosition() : std::nullopt);
}

void finishRecordedFrames(RecordingHost& host)
{
    storeFinished(host, true);
}

void storeFinishedRecordedFrames(RecordingHost& host, bool wait)
{
    RecordingState& rec = host.recording();
    // Inside a tick (a message box's loop, say) the tick stores them itself.
    if (rec.tickRunning || !rec.recordingOpen)
        return;
    // A message box shown while storing (a full disk) lets ticks through: they wait.
    const FlagGuard storing(rec.tickRunning);
    if (storeFinished(host, wait) && rec.recordingOpen)
        toggleRecording(host);
}

void captureToFrame(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.recorderState != RecorderState::idle || framesBusyFor(host.services()))
        return;
    rec.resizeOnNextCapture = true;
    capturePicture(host);
}
