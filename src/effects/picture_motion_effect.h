// SPDX-License-Identifier: GPL-3.0-or-later
// The picture motion effect: N frames in which a picture from a file grows from a thin
// strip or a small rectangle to its own size, or slides into place, in one of fifteen
// ways, over a plain colour or the board's picture.
#pragma once

#include "effects/effect_run.h"
#include "platform/canvas.h"

#include <QString>

#include <functional>
#include <vector>

class EffectsHost;

// The fifteen ways, in the order 添加 tests their radio buttons.
enum class MotionMode {
    scaleTopDown,
    scaleBottomUp,
    scaleLeftRight,
    scaleRightLeft,
    scaleFromTopLeft,
    scaleFromTopRight,
    scaleFromBottomLeft,
    scaleFromBottomRight,
    slideRight,
    slideDown,
    slideLeft,
    slideUp,
    scaleWidthCentred,
    scaleHeightCentred,
    scaleAllSides,
};

struct MotionModeEntry {
    MotionMode mode;
    const char* control; // the radio button's name
    const char* caption;
};
// The fifteen radio buttons, in order.
const std::vector<MotionModeEntry>& motionModes();

// Where the picture lies in one frame; width and height are what it is stretched to.
struct MotionBox {
    qint64 left = 0, top = 0, width = 0, height = 0;
    bool operator==(const MotionBox&) const = default;
};

// The boxes of frames 1 .. frames (the last one the final frame) for a picture of
// pictureWidth × pictureHeight anchored at (px, py). Empty for frames <= 0.
std::vector<MotionBox> motionFrameBoxes(MotionMode mode, qint64 px, qint64 py, int pictureWidth, int pictureHeight,
                                        int frames);

// The position presets of 组合框1: the anchor for a board of this size; nothing for
// "自定" and any other text.
std::optional<QPoint> motionPresetPoint(const QString& item, int boardWidth, int boardHeight);
QStringList motionPresetItems();

// The motion dialog's boxes as 添加 reads them.
struct MotionRequest {
    QString path;                       // 路径框
    QString x, y;                       // 编辑框X, 编辑框Y
    QString frames;                     // 帧数框: N
    QString totalMs;                    // 编辑框: T, the time of the whole effect
    bool colourBackground = true;       // 组合框2 shows "颜色" (else "画板图片")
    Colour backgroundColour = 0xFFFFFF; // 颜色选择器1
    QString placement;                  // 组合框3
    MotionMode mode = MotionMode::scaleTopDown;
};

// 添加 of the motion dialog: true when its run started (the picture is loaded and the
// frames made off the window's thread, and `ended` is told how it ended); false when it
// was refused with a message. A picture that cannot be read fails the run.
bool addPictureMotionEffect(EffectsHost& host, const MotionRequest& request, const EffectEnded& ended = {});
