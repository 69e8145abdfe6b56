// SPDX-License-Identifier: GPL-3.0-or-later
// The snow effect: snowflake pictures of random sizes fall along paths the user drew on
// the dialog's small board, one path point per frame, starting again at the top when they
// leave the board; drawn over the board's picture as new frames or laid over the
// selected frame and the frames after it.
#pragma once

#include "effects/effect_run.h"
#include "platform/canvas.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <random>
#include <vector>

class EffectsHost;

// A path in pixels of the dialog's drawing board, normalised to start at (1, 1).
using SnowPath = QList<QPoint>;
using SnowPathList = QList<SnowPath>;

// The dialog's drawing board, 画板1.
inline constexpr QSize kSnowPathBoardSize{140, 170};

// The path kept from a picture of the drawing board: row by row from the top, the
// leftmost black pixel of a row whose distance to the row last kept is at least `speed`
// (the first kept row at `speed` or below), normalised. Empty when nothing is black.
SnowPath sampleSnowPath(const QImage& board, int speed);

struct FlakeRecord {
    qint32 width = 0;  // on the main board
    qint32 height = 0; // trunc(width × 45 ÷ 40)
    qint32 xOffset = 0;
    qint32 yOffset = 0;
    SnowPath path;         // the flake's own copy of one path
    qint32 pointIndex = 1; // 1-based point drawn next
};

// The flakes of one run and how each frame moves and draws them.
class Snowfall {
public:
    struct Settings {
        int count = 0;
        int smallestWidth = 0;
        int largestWidth = 0;
        int startMin = 0; // range of a flake's random start offset
        int startMax = 0;
        QImage picture;         // the flake
        Colour transparent = 0; // 0: drawn opaque
        QSize board;            // the main board
        quint32 seed = 0;
    };
    // Draws the flakes: a random path, a random point of it, an x offset within the
    // board's width − 10, a width between the smallest and the largest (swapped when given
    // the wrong way round) and a start offset. Flakes of width 0 or less are left out.
    Snowfall(const SnowPathList& paths, const Settings& settings);

    std::vector<FlakeRecord>& flakes() { return flakes_; }
    const std::vector<FlakeRecord>& flakes() const { return flakes_; }

    // Every flake drawn at its path point (enlarged from the drawing board to the main
    // board) plus its offsets and moved one point on; a flake drawn below the board starts
    // again at its path's first point with new offsets.
    // `between`, when given, is told after each flake (a run counts its progress there);
    // when it returns false the drawing stops there, the flakes after it left as they
    // were. False when it was stopped.
    bool moveAndDrawFlakes(Canvas& board, const std::function<bool()>& between = {});

private:
    qint32 random(qint64 low, qint64 high);

    Settings settings_;
    std::vector<FlakeRecord> flakes_;
    std::mt19937 generator_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    qint32 xRange_ = 0;
};

// The snow dialog's boxes as 添加 reads them.
struct SnowRequest {
    QString flakeCount;           // 雪花数框
    QString startMin;             // 编辑框1
    QString startMax;             // 编辑框2
    int flakeType = 0;            // 雪花类型框's index: 0..2 built in, 3 the file
    QString customFlakePath;      // the "自定义" file
    QString transparency;         // 组合框1: "自动获取", "无" or a colour number
    QString smallestWidth;        // 雪花大小框1
    QString largestWidth;         // 雪花大小框2
    QString frames;               // 帧数框
    QString delayMs;              // 延迟框: h
    QString placement;            // 组合框4
    Colour background = 0xFFFFFF; // 颜色选择器1
    std::optional<quint32> seed;  // the random start; the clock when not given
};

// The transparent colour 组合框1 names for this flake picture: "自动获取" its top-left
// pixel as the drawing board shows it, "无" 0 (opaque), any other text its number.
Colour flakeTransparentColor(const QString& text, const QImage& picture);

// 添加 of the snow dialog with the paths kept so far. `starting` runs once the run
// begins (after the path check). True when its run started (the flake picture is loaded
// and the frames made off the window's thread, and `ended` is told how it ended); false
// when it was refused with a message.
bool addSnowEffect(EffectsHost& host, const SnowRequest& request, const std::function<void()>& starting = {},
                   const EffectEnded& ended = {});
