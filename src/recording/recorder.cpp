// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/recorder.h"

#include "board/board_state.h"
#include "board/render.h"
#include "board/shape.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "platform/log.h"
#include "platform/text_number.h"
#include "recording/capture.h"
#include "recording/cursor_picture.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

qint64 steadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Playback is over: the timer stops and the board shows the shapes over the current
// frame again, the played frame dropped from under them.
void endPlayback(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    host.stopTimer();
    rec.recorderState = RecorderState::idle;
    rec.playbackOpen = false;
    WorkBoards& canvases = host.canvases();
    BoardDocument& boardDoc = host.boardDocument();
    canvases.compositeBoard.clearBackgroundPicture();
    redrawShapes(boardDoc, canvases);
    host.showRecorderState();
}

void logFigures(const RecordingState& rec, int frames)
{
    const RecordingFigures& f = rec.figures;
    if (f.firstPictureMs < 0) {
        qCDebug(lcRecordingFigures) << "recording: no picture taken in" << f.ticks << "ticks";
        return;
    }
    qCDebug(lcRecordingFigures).noquote()
        << QStringLiteral("recording: first picture %1 ms after the start; %2 pictures taken in %3 ticks over %4 ms "
                          "(%5 a second); %6 ticks left out; %7 frames stored")
               .arg(f.firstPictureMs - f.pressMs)
               .arg(f.pictures)
               .arg(f.ticks)
               .arg(f.lastPictureMs - f.firstPictureMs + rec.captureIntervalMs)
               .arg(f.pictures * 1000.0 / double(f.lastPictureMs - f.firstPictureMs + rec.captureIntervalMs), 0, 'f', 1)
               .arg(f.leftOut)
               .arg(frames);
}

// The windows are no longer watched; no first picture comes from the watch.
void stopWatchingWindows(RecordingState& rec)
{
    if (rec.windowsLeavingPoll)
        rec.windowsLeavingPoll->stop();
    rec.windowsLeaving.clear();
}

// The timer starts and the first picture is taken at once, standing for the first interval.
void beginCapturing(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    host.startTimer(rec.captureIntervalMs);
    rec.lastTickMs = rec.clockMs();
    rec.unclaimedMs = rec.captureIntervalMs;
    recordingTick(host);
}

// One look at the windows the start sent away: once they are off the screen (or the
// window manager took too long) the recording takes its first picture, unless it was
// stopped or paused meanwhile.
void lookAtLeavingWindows(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.windowsLeaving.empty())
        return;
    const bool gone = !rec.captureSource || rec.captureSource->windowsOffScreen(rec.windowsLeaving);
    const qint64 waited = rec.clockMs() - rec.windowsLeavingSinceMs;
    if (!gone && waited < kMostWaitForWindowsMs)
        return;
    if (!gone)
        qCWarning(lcRecording) << "the window manager left the program's windows on the screen for" << waited
                               << "ms: the recording starts with them";
    stopWatchingWindows(rec);
    if (rec.recordingOpen && !rec.paused)
        beginCapturing(host);
    // A pause meanwhile leaves the first picture to the resume; the window is minimised now.
    if (rec.recordingOpen)
        host.settleMinimised();
}

// Watches the windows until they are off the screen, looking every millisecond.
void waitForLeavingWindows(RecordingHost& host, std::vector<ScreenWindow> windows)
{
    RecordingState& rec = host.recording();
    rec.windowsLeaving = std::move(windows);
    rec.windowsLeavingSinceMs = rec.clockMs();
    if (!rec.windowsLeavingPoll) {
        rec.windowsLeavingPoll = std::make_unique<QTimer>();
        rec.windowsLeavingPoll->setTimerType(Qt::PreciseTimer);
        rec.windowsLeavingPoll->setInterval(1);
    }
    QObject::disconnect(rec.windowsLeavingPoll.get(), nullptr, nullptr, nullptr);
    QObject::connect(rec.windowsLeavingPoll.get(), &QTimer::timeout, rec.windowsLeavingPoll.get(),
                     [&host] { lookAtLeavingWindows(host); });
    rec.windowsLeavingPoll->start();
    // A window manager that answers at once has them away already.
    lookAtLeavingWindows(host);
}

void stopRecording(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    stopWatchingWindows(rec);
    finishRecordedFrames(host);
    logFigures(rec, host.frames().frameStore.count());
    // The first picture's size, unless a window pick or a region took the board since.
    if (rec.boardSizeAtStop && rec.recorderState == RecorderState::recording)
        sizeBoardTo(host.canvases(), *rec.boardSizeAtStop);
    rec.boardSizeAtStop.reset();
    rec.recorderState = RecorderState::idle;
    rec.recordingOpen = false;
    rec.paused = false;
    host.refreshFrameRows();
    host.stopTimer();
    host.showRecorderState();
    if (host.windowMinimised() || (rec.minimisedForRecording && !host.windowVisible()))
        host.restoreFromTray();
    rec.minimisedForRecording = false;
    // The memory for one more snapshot of the size stays: the next recording's first
    // picture needs it at once.
    if (rec.captureSource)
        rec.captureSource->releaseSpareBuffers(rec.recordingFrame ? rec.recordingFrame->size : QSize());
    rec.recordingFrame.reset();
    if (host.frames().frameStore.count() > 0)
        host.showFirstFrame();
}

void startRecording(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    FrameDocument& frameDoc = host.frames();
    if (rec.playbackOpen)
        togglePlayback(host);
    FrameStore& store = frameDoc.frameStore;
    if (!store.isOpen())
        store.reopen();
    store.clearFrameStore();
    rec.recordClock.start();
    rec.figures = {};
    rec.figures.pressMs = rec.clockMs();
    rec.recorderState = RecorderState::recording;
    rec.recordingOpen = true;
    rec.paused = false;
    rec.unclaimedMs = 0;
    rec.toldFallingBehind = false;
    rec.frameLimit = readLimit(host.frameLimitText());
    rec.sizeLimitMb = readLimit(host.sizeLimitText());
    rec.frameCounter = 1;
    rec.captureIntervalMs = readCaptureInterval(host.rateText());
    // Every frame comes from this area; the size of the pictures to come bounds how
    // many may be in flight. Their memory was made ready before the press (at start-up,
    // when the source changed); only a new size makes it here.
    rec.recordingFrame = recordingFrameOf(rec);
    const QSize pictureSize = rec.recordingFrame ? rec.recordingFrame->size : QSize(1920, 1080);
    rec.pipeline.restart(pictureSize);
    if (rec.recordingFrame)
        rec.captureSource->prepareSnapshots(pictureSize);
    if (host.recordCursor() && rec.cursorPicture.isNull())
        rec.cursorPicture = builtInCursorPicture();
    frameDoc.frameFormat = pictureFormatFromNumber(host.frameFormatIndex()).value_or(PictureFormat::asCaptured);
    std::vector<ScreenWindow> leaving;
    if (rec.minimiseWhileRecording && !rec.recordBoardOnly) {
        rec.minimisedForRecording = true;
        leaving = host.minimiseToTray();
    }
    rec.resizeOnNextCapture = true;
    rec.boardSizeAtStop.reset();
    host.showRecorderState();
    // The first picture shows none of the program's windows: it is taken as soon as the
    // window manager has taken them off the screen.
    if (!leaving.empty()) {
        waitForLeavingWindows(host, std::move(leaving));
        return;
    }
    beginCapturing(host);
    if (rec.minimisedForRecording && rec.recordingOpen)
        host.settleMinimised();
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

void toggleRecording(RecordingHost& host)
{
    if (host.recording().recordingOpen) {
        stopRecording(host);
        return;
    }
    if (framesBusyFor(host.services()))
        return;
    // A window that cannot be captured would give a recording without frames; the
    // frames there are now stay.
    if (reportWindowSourceProblem(host))
        return;
    startRecording(host);
}

void togglePause(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (!rec.recordingOpen)
        return;
    const bool sound = host.recordSound();
    if (!rec.paused) {
        host.stopTimer();
        rec.paused = true;
        if (sound)
            rec.soundRecorder.pause();
    } else {
        // While the windows are still leaving, the first picture comes when they are gone.
        if (rec.windowsLeaving.empty()) {
            // The pause adds nothing to the delays.
            rec.lastTickMs = rec.clockMs();
            host.startTimer(rec.captureIntervalMs);
        }
        rec.paused = false;
        if (sound)
            rec.soundRecorder.resume();
    }
    host.showRecorderState();
}

void togglePlayback(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.playbackOpen) {
        rec.frameCounter = 0;
        endPlayback(host);
        return;
    }
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    // The pictures a recording has taken so far count as its frames.
    if (rec.recordingOpen)
        storeFinishedRecordedFrames(host, true);
    if (frameDoc.frameStore.count() == 0) {
        services.prompts->message(QStringLiteral("没有可播放的动画"), {}, PromptIcon::Information);
        return;
    }
    if (rec.recordingOpen)
        toggleRecording(host);
    rec.frameCounter = 1;
    rec.recorderState = RecorderState::playing;
    rec.playbackOpen = true;
    host.startTimer(1);
    host.showRecorderState();
}

void recordingTick(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    // A message box shown during a tick runs its own event loop; ticks that come in
    // meanwhile are left out rather than nested.
    if (rec.tickRunning)
        return;
    const FlagGuard running(rec.tickRunning);
    switch (rec.recorderState) {
    case RecorderState::recording: {
        // The time since the last tick, as it really passed: a late or missed tick
        // loses nothing.
        const qint64 now = rec.clockMs();
        rec.unclaimedMs += std::max<qint64>(0, now - rec.lastTickMs);
        rec.lastTickMs = now;
        ++rec.figures.ticks;
        capturePicture(host);
        const qint64 s = rec.recordClock.isValid() ? rec.recordClock.elapsed() / 1000 : 0;
        host.setStatusPart(0, QStringLiteral("时长：%1分%2秒").arg(s / 60).arg(s % 60));
        break;
    }
    case RecorderState::playing: {
        FrameStore& store = host.frames().frameStore;
        const int n = rec.frameCounter;
        if (n >= 1 && n <= store.count()) {
            if (const std::optional<QByteArray> bytes = store.readFramePicture(n)) {
                showShapesOverFrame(host.boardDocument(), host.canvases(), decodePicture(*bytes));
            }
            host.setStatusPart(1, QStringLiteral("第%1帧").arg(n));
            const int delay = store.frame(n).delayMs;
            host.startTimer(delay > 0 ? delay : 1);
            rec.frameCounter = n + 1;
        } else if (host.loopPlayback()) {
            rec.frameCounter = 1;
            host.startTimer(1);
        } else {
            endPlayback(host);
        }
        break;
    }
    case RecorderState::idle:
    case RecorderState::oneShot:
        break;
    }
}

void toggleMinimiseWhileRecording(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    rec.minimiseWhileRecording = !rec.minimiseWhileRecording;
    host.showMinimiseWhileRecording();
    host.services().settings->writeBool(QString::fromUtf8(kSectionRecording),
                                        QString::fromUtf8(kKeyMinimizeWhileRecording), rec.minimiseWhileRecording);
}
