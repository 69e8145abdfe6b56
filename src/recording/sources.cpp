// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/sources.h"

#include "core/core_state.h"
#include "recording/capture.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"
#include "recording/region_overlay.h"

namespace {

void choose(RecordingHost& host, CaptureSourceKind kind)
{
    RecordingState& rec = host.recording();
    rec.sourceKind = kind;
    host.showRecorderState();
    // A recording under way keeps its own area.
    if (!rec.recordingOpen)
        prepareSourceSnapshots(rec);
}

// A one-shot capture: the picture goes on the board, which takes its size, and the
// recorder is idle afterwards. A recording or playback under way keeps its timer and
// button, but its ticks take or show nothing more until it is stopped. A failed capture
// leaves the state idle as well.
void showOneShot(RecordingHost& host, const Snapshot* given)
{
    RecordingState& rec = host.recording();
    rec.resizeOnNextCapture = true;
    rec.recorderState = RecorderState::oneShot;
    if (given)
        capturePictureFrom(host, *given);
    else
        capturePicture(host);
    if (rec.recorderState == RecorderState::oneShot) {
        rec.recorderState = RecorderState::idle;
        rec.resizeOnNextCapture = false;
    }
}

} // namespace

void selectFullScreenSource(RecordingHost& host)
{
    choose(host, CaptureSourceKind::FullScreen);
}

void selectRegionSource(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.sourceKind == CaptureSourceKind::Region)
        return;
    if (rec.recordRegion.right != 0) {
        choose(host, CaptureSourceKind::Region);
        return;
    }
    host.services().prompts->message(QStringLiteral("请先圈选录制区域再选择此项"), QStringLiteral("提示："),
                                     PromptIcon::Information);
}

void selectWindowSource(RecordingHost& host)
{
    choose(host, CaptureSourceKind::Window);
}

void openRegionOverlay(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (rec.regionOverlay || !rec.captureSource)
        return;
    const QImage screen = rec.captureSource->grabScreen();
    if (screen.isNull())
        return;
    auto* overlay = new RegionOverlay(screen, [&host, screen](const QRect& region) {
        switch (confirmRegion(host, region, screen)) {
        case RegionAnswer::Taken:
            return RegionOverlay::Answer::Take;
        case RegionAnswer::DragAgain:
            return RegionOverlay::Answer::DragAgain;
        case RegionAnswer::Closed:
            break;
        }
        return RegionOverlay::Answer::Close;
    });
    rec.regionOverlay = overlay;
    overlay->show();
    overlay->raise();
    overlay->activateWindow();
}

RegionAnswer confirmRegion(RecordingHost& host, const QRect& region, const QImage& frozenScreen)
{
    const PromptAnswer answer =
        host.services().prompts->askYesNoCancel(QStringLiteral("确定以圈选的区域为截图区域吗？"));
    if (answer == PromptAnswer::No)
        return RegionAnswer::DragAgain;
    if (answer == PromptAnswer::Cancel)
        return RegionAnswer::Closed;
    RecordingState& rec = host.recording();
    const QRect r = region.normalized();
    rec.recordRegion = Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    selectRegionSource(host);
    const Snapshot shot{frozenScreen.copy(r), r.topLeft()};
    showOneShot(host, &shot);
    return RegionAnswer::Taken;
}

void toggleWindowPicking(RecordingHost& host)
{
    if (host.windowPicking()) {
        host.stopWindowPicking();
        return;
    }
    RecordingState& rec = host.recording();
    // A recording or playback stops taking and showing frames while the window is
    // picked, and does not take them up again from the new source.
    if (rec.recordingOpen || rec.playbackOpen)
        rec.recorderState = RecorderState::oneShot;
    host.startWindowPicking();
    host.setStatusPart(0, QStringLiteral("请点击要录制或截图的窗口的标题"));
}

void windowPickTick(RecordingHost& host)
{
    RecordingState& rec = host.recording();
    if (!rec.captureSource)
        return;
    const ScreenWindow w = rec.captureSource->foregroundWindow();
    if (w == 0 || (host.ownWindow() != 0 && w == host.ownWindow()))
        return;
    host.stopWindowPicking();
    rec.captureWindow = w;
    host.setStatusPart(0, rec.captureSource->windowTitle(w));
    selectWindowSource(host);
    showOneShot(host, nullptr);
}
