// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/sources.h"

#include "core/app_state.h"
#include "core/main_window.h"
#include "recording/capture.h"
#include "recording/region_overlay.h"
#include "recording/status_parts.h"

#include <QAction>
#include <QTimer>

namespace {

QAction* item(MainWindow& window, const char* caption)
{
    return window.menus().action(QStringLiteral("录制/录制区域/") + QString::fromUtf8(caption));
}

void checkOnly(MainWindow& window, const char* caption)
{
    for (const char* c : {"全屏", "圈选区域", "指定窗口"})
        if (QAction* a = item(window, c))
            a->setChecked(qstrcmp(c, caption) == 0);
}

bool isChecked(MainWindow& window, const char* caption)
{
    QAction* a = item(window, caption);
    return a && a->isChecked();
}

bool timerRuns(RecorderState state)
{
    return state == RecorderState::recording || state == RecorderState::playing;
}

// A one-shot capture while nothing runs: the picture goes on the board, which takes
// its size. A failed capture leaves the state as it was.
void showOneShot(MainWindow& window, const Snapshot* given)
{
    RecordingGlobals& rec = window.state().recording;
    rec.resizeOnNextCapture = true;
    rec.recorderState = RecorderState::oneShot;
    if (given)
        capturePictureFrom(window, *given);
    else
        capturePicture(window);
    if (rec.recorderState == RecorderState::oneShot) {
        rec.recorderState = RecorderState::idle;
        rec.resizeOnNextCapture = false;
    }
}

} // namespace

void selectFullScreenSource(MainWindow& window)
{
    if (!isChecked(window, "全屏"))
        checkOnly(window, "全屏");
}

void selectRegionSource(MainWindow& window)
{
    if (isChecked(window, "圈选区域"))
        return;
    if (window.state().recording.recordRegion.right != 0) {
        checkOnly(window, "圈选区域");
        return;
    }
    window.state().prompts->message(QStringLiteral("请先圈选录制区域再选择此项"), QStringLiteral("提示："),
                                    PromptIcon::Information);
}

void selectWindowSource(MainWindow& window)
{
    if (!isChecked(window, "指定窗口"))
        checkOnly(window, "指定窗口");
}

void openRegionOverlay(MainWindow& window)
{
    RecordingGlobals& rec = window.state().recording;
    if (rec.regionOverlay || !rec.captureSource)
        return;
    const QImage screen = rec.captureSource->grabScreen();
    if (screen.isNull())
        return;
    auto* overlay = new RegionOverlay(screen, [&window, screen](const QRect& region) {
        switch (confirmRegion(window, region, screen)) {
        case RegionAnswer::Taken: return RegionOverlay::Answer::Take;
        case RegionAnswer::DragAgain: return RegionOverlay::Answer::DragAgain;
        case RegionAnswer::Closed: break;
        }
        return RegionOverlay::Answer::Close;
    });
    rec.regionOverlay = overlay;
    overlay->show();
    overlay->raise();
    overlay->activateWindow();
}

RegionAnswer confirmRegion(MainWindow& window, const QRect& region, const QImage& frozenScreen)
{
    AppState& state = window.state();
    const PromptAnswer answer =
        state.prompts->askYesNoCancel(QStringLiteral("确定以圈选的区域为截图区域吗？"));
    if (answer == PromptAnswer::No)
        return RegionAnswer::DragAgain;
    if (answer == PromptAnswer::Cancel)
        return RegionAnswer::Closed;
    RecordingGlobals& rec = state.recording;
    const QRect r = region.normalized();
    rec.recordRegion = Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    selectRegionSource(window);
    if (!timerRuns(rec.recorderState)) {
        const Snapshot shot{frozenScreen.copy(r), r.topLeft()};
        showOneShot(window, &shot);
    }
    return RegionAnswer::Taken;
}

void toggleWindowPicking(MainWindow& window)
{
    QTimer* timer = window.findWindowTimer();
    if (timer->isActive()) {
        timer->stop();
        return;
    }
    timer->start(200);
    setStatusPart(window, 0, QStringLiteral("请点击要录制或截图的窗口的标题"));
}

void windowPickTick(MainWindow& window)
{
    RecordingGlobals& rec = window.state().recording;
    if (!rec.captureSource)
        return;
    const ScreenWindow w = rec.captureSource->foregroundWindow();
    if (w == 0 || (window.internalWinId() != 0 && w == ScreenWindow(window.internalWinId())))
        return;
    window.findWindowTimer()->stop();
    rec.captureWindow = w;
    setStatusPart(window, 0, rec.captureSource->windowTitle(w));
    selectWindowSource(window);
    if (!timerRuns(rec.recorderState))
        showOneShot(window, nullptr);
}
