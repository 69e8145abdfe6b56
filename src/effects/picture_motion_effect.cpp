// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/picture_motion_effect.h"

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "effects/placement.h"
#include "platform/text_number.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// trunc(value − step ÷ 2), the half a real number.
qint64 minusHalf(qint64 value, qint64 step)
{
    return qint64(std::trunc(double(value) - double(step) / 2.0));
}

} // namespace

const std::vector<MotionModeEntry>& motionModes()
{
    static const std::vector<MotionModeEntry> modes = {
        {MotionMode::scaleTopDown, "缩放_上至下", "上至下缩放"},
        {MotionMode::scaleBottomUp, "缩放_下至上", "下至下缩放"},
        {MotionMode::scaleLeftRight, "缩放_左至右", "左至右缩放"},
        {MotionMode::scaleRightLeft, "缩放_右至左", "右至左缩放"},
        {MotionMode::scaleFromTopLeft, "缩放_左上角", "左上角缩放"},
        {MotionMode::scaleFromTopRight, "缩放_右上角", "右上角缩放"},
        {MotionMode::scaleFromBottomLeft, "缩放_左下角", "左下角缩放"},
        {MotionMode::scaleFromBottomRight, "缩放_右下角", "右下角缩放"},
        {MotionMode::slideRight, "移动_左右", "左至右移动"},
        {MotionMode::slideDown, "移动_上下", "上至下移动"},
        {MotionMode::slideLeft, "移动_右至左", "右至左移动"},
        {MotionMode::slideUp, "移动_下至上", "下至上移动"},
        {MotionMode::scaleWidthCentred, "缩放_左右", "左右缩放"},
        {MotionMode::scaleHeightCentred, "缩放_上下", "上下缩放"},
        {MotionMode::scaleAllSides, "缩放_四面", "四面缩放"},
    };
    return modes;
}

std::vector<MotionBox> motionFrameBoxes(MotionMode mode, qint64 px, qint64 py, int pictureWidth, int pictureHeight,
                                        int frames)
{
    std::vector<MotionBox> boxes;
    if (frames <= 0)
        return boxes;
    const qint64 pw = pictureWidth, ph = pictureHeight;
    const qint64 sw = pw / frames, sh = ph / frames;
    boxes.reserve(size_t(frames));
    qint64 cx = px, cy = py; // the centred modes' edges, moved half a step per frame
    for (qint64 i = 1; i < frames; ++i) {
        const qint64 w = i * sw, h = i * sh;
        cx = minusHalf(cx, sw);
        cy = minusHalf(cy, sh);
        MotionBox b;
        switch (mode) {
        case MotionMode::scaleTopDown:
            b = {px, py, pw, h};
            break;
        case MotionMode::scaleBottomUp:
            b = {px, py - h, pw, h};
            break;
        case MotionMode::scaleLeftRight:
            b = {px, py, w, ph};
            break;
        case MotionMode::scaleRightLeft:
            b = {px - w, py, w, ph};
            break;
        case MotionMode::scaleFromTopLeft:
            b = {px, py, w, h};
            break;
        case MotionMode::scaleFromTopRight:
            b = {px - w, py, w, h};
            break;
        case MotionMode::scaleFromBottomLeft:
            b = {px, py - h, w, h};
            break;
        case MotionMode::scaleFromBottomRight:
            b = {px - w, py - h, w, h};
            break;
        case MotionMode::slideRight:
            b = {px - pw + w, py, pw, ph};
            break;
        case MotionMode::slideDown:
            b = {px, py - ph + h, pw, ph};
            break;
        case MotionMode::slideLeft:
            b = {px - w, py, pw, ph};
            break;
        case MotionMode::slideUp:
            b = {px, py - h, pw, ph};
            break;
        case MotionMode::scaleWidthCentred:
            b = {cx, py, w, ph};
            break;
        case MotionMode::scaleHeightCentred:
            b = {px, cy, pw, h};
            break;
        case MotionMode::scaleAllSides:
            b = {cx, cy, w, h};
            break;
        }
        boxes.push_back(b);
    }
    MotionBox last{px, py, pw, ph};
    switch (mode) {
    case MotionMode::scaleBottomUp:
    case MotionMode::scaleFromBottomLeft:
    case MotionMode::slideUp:
        last.top = py - ph;
        break;
    case MotionMode::scaleRightLeft:
    case MotionMode::scaleFromTopRight:
    case MotionMode::slideLeft:
        last.left = px - pw;
        break;
    case MotionMode::scaleFromBottomRight:
        last.left = px - pw;
        last.top = py - ph;
        break;
    case MotionMode::scaleWidthCentred:
        last.left = minusHalf(px, pw);
        break;
    case MotionMode::scaleHeightCentred:
        last.top = minusHalf(py, ph);
        break;
    case MotionMode::scaleAllSides:
        last.left = minusHalf(px, pw);
        last.top = minusHalf(py, ph);
        break;
    default:
        break;
    }
    boxes.push_back(last);
    return boxes;
}

QStringList motionPresetItems()
{
    return {QStringLiteral("自定"),     QStringLiteral("左上角"),  QStringLiteral("右上角"),
            QStringLiteral("左下角"),   QStringLiteral("右下角"),  QStringLiteral("水平中心"),
            QStringLiteral("垂直中心"), QStringLiteral("画板中心")};
}

std::optional<QPoint> motionPresetPoint(const QString& item, int w, int h)
{
    const std::pair<const char*, QPoint> presets[] = {
        {"左上角", {0, 0}},       {"右上角", {w, 0}},       {"左下角", {0, h}},           {"右下角", {w, h}},
        {"水平中心", {w / 2, 0}}, {"垂直中心", {0, h / 2}}, {"画板中心", {w / 2, h / 2}},
    };
    for (const auto& [name, point] : presets)
        if (item == QString::fromUtf8(name))
            return point;
    return std::nullopt;
}

bool addPictureMotionEffect(EffectsHost& host, const MotionRequest& request, const EffectEnded& ended)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    WorkBoards& canvases = host.canvases();
    BoardDocument& boardDoc = host.boardDocument();
    if (!framesFree(host))
        return false;
    if (request.path.isEmpty()) {
        services.prompts->message(QStringLiteral("请指定要添加的图片"));
        return false;
    }
    const Placement placement = resolveEffectPlacement(host, request.placement);
    if (placement.refused())
        return false;
    boardDoc.placementPoint = QPoint(textToInt(request.x), textToInt(request.y));
    const int frames = textToInt(request.frames);
    if (frames <= 0) {
        services.prompts->message(QStringLiteral("请输入大于0的帧数"));
        return false;
    }
    const int delay = textToInt(request.totalMs) / frames;
    if (!stepTimeUsable(host, placement, request.totalMs, frames))
        return false;
    const Canvas& main = canvases.mainBoard;
    if (!effectPlanAllowed(host, planNewFrames(frames, boardFrameBytes(main.width(), main.height()))))
        return false;

    // The background, and the board each frame is composed on: both private to the run,
    // so the board's own composite stays as it is.
    Canvas background = makeWorkBoard(canvases.mainBoard);
    if (request.colourBackground) {
        background.setBackgroundColour(request.backgroundColour);
        background.clear();
    } else {
        background.copyAll(canvases.compositeBoard);
    }

    // The run, the picture's load included, works on the job's worker with what is taken
    // here. 进度条1 counts pixels: the picture's as it is decoded, the board's per frame.
    FrameStore& store = frameDoc.frameStore;
    const int frameFormat = pictureFormatNumber(frameDoc.frameFormat);
    const QPoint p = boardDoc.placementPoint;
    const qint64 framePixels = std::max<qint64>(1, qint64(main.width()) * main.height());
    const auto work = [&store, frameFormat, placement, background, delay, frames, framePixels, p, path = request.path,
                       mode = request.mode](EffectRun& run) {
        qint64 loadPixels = 0;
        const auto loading = [&run, &loadPixels, frames, framePixels](double share, qint64 pixels) {
            if (pixels > 0 && loadPixels == 0) {
                loadPixels = pixels;
                run.setMaximum(loadPixels + frames * framePixels);
            }
            run.setProgress(qint64(share * double(loadPixels)));
        };
        QString refusal;
        const std::optional<QImage> picture = loadEffectPicture(path, run.stopToken(), loading, &refusal);
        if (!picture) {
            if (!run.stopRequested())
                run.fail(refusal);
            return;
        }
        run.setMaximum(loadPixels + frames * framePixels);
        run.setProgress(loadPixels);

        Canvas compose = background;
        FramePlacer placer(store, frameFormat, placement, compose, delay, false, &run);
        placer.setFrameHook([&run, framePixels] {
            run.advance(framePixels);
            return true;
        });
        for (const MotionBox& box : motionFrameBoxes(mode, p.x(), p.y(), picture->width(), picture->height(), frames)) {
            if (placer.stopped())
                return;
            compose.copyAll(background);
            compose.drawPicture(*picture, clampToInt(box.left), clampToInt(box.top), clampToInt(box.width),
                                clampToInt(box.height));
            placer.placeNewFrame(encodeBmp(compose.image()), delay);
        }
    };
    return startEffectRun(host, frames * framePixels, work, ended);
}
