// SPDX-License-Identifier: GPL-3.0-or-later
// Where the pictures an effect makes go: inserted before or after the selected frame,
// appended after the last one, or laid over the selected frame and the frames after it,
// long frames split so that every step lasts the step time.
#pragma once

#include "platform/canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

class FrameStore;

enum class PlacementMode { insertBefore, insertAfter, appendAtEnd, layOver };

// The combo text of a mode.
QString placementCaption(PlacementMode mode);
// The mode a combo shows; a text that names none is appendAtEnd.
PlacementMode placementModeFromText(const QString& text);
QStringList placementCaptions(std::initializer_list<PlacementMode> modes);

struct Placement {
    PlacementMode mode = PlacementMode::appendAtEnd;
    int nextPosition = -1; // insert modes: the number the next frame gets (<= 0 appends)
    int targetFrame = 0;   // layOver: the selected frame, 1-based
    QString refusal;       // not empty: nothing may be added, the text says why

    bool refused() const { return !refusal.isEmpty(); }
};

// The placement for a combo text, the selected row (0-based, -1 for none) and the row
// count. A row outside 0 .. rowCount - 1 counts as no row.
Placement resolvePlacement(const QString& comboText, int selectedRow, int rowCount);

// What one step draws over a frame picture, on the effect's work board.
using StepContent = std::function<void(Canvas& board)>;

// The state of one lay-over run.
struct LayOverState {
    int targetFrame = 0;      // the frame the next step is drawn over
    bool pastEnd = false;     // the steps ran past the last frame: each appends a frame
    int stepMs = 0;           // the step time h
    int lastEffectFrame = 0;  // the frame that last received a step's drawing
    bool overlaySetsDelay = false; // drawing in place also writes h as the frame's delay
};

// Places the pictures of one 添加 run. Drawing over frames happens on `workBoard`, the
// effect's own hidden board; new and replaced frames go into `store`, replaced pictures
// converted to `frameFormat` as every replaced frame is.
class FramePlacer {
public:
    // For lay-over runs stepMs must be positive.
    FramePlacer(FrameStore& store, int frameFormat, const Placement& placement, Canvas& workBoard, int stepMs,
                bool overlaySetsDelay = false);

    bool layingOver() const { return placement_.mode == PlacementMode::layOver; }
    const LayOverState& layOverState() const { return state_; }
    int lastEffectFrame() const { return state_.lastEffectFrame; }

    // Insert modes: one new frame, after the ones this run made before. Delay 0 takes the
    // frame panel's delay box.
    void placeNewFrame(const QByteArray& picture, int delayMs);
    // Lay-over mode: one step, drawn over the frames it covers.
    void layOverStep(const StepContent& content);
    // Frame n's picture with the content drawn over it, stored in place; the delay is
    // written when given.
    void overlayFrame(int n, const StepContent& content, std::optional<qint32> delayMs = std::nullopt);

private:
    QByteArray overlaid(const std::optional<QByteArray>& picture, const StepContent& content);
    // A new last frame: the last frame's picture as it was before this run, with the
    // content over it.
    void appendOverLastPicture(const StepContent& content, qint32 delayMs);
    void endReached(const StepContent& content, qint64 covered);

    FrameStore& store_;
    int frameFormat_;
    Placement placement_;
    Canvas& board_;
    LayOverState state_;
    std::optional<QByteArray> untouchedLast_;
};
