// SPDX-License-Identifier: GPL-3.0-or-later
// Where the pictures an effect makes go: inserted before or after the selected frame,
// appended after the last one, or laid over the selected frame and the frames after it,
// long frames split so that every step lasts the step time.
#pragma once

#include "core/picture_format.h"
#include "platform/canvas.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class BlockWriter;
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
    int targetFrame = 0;           // the frame the next step is drawn over
    bool pastEnd = false;          // the steps ran past the last frame: each appends a frame
    int stepMs = 0;                // the step time h
    int lastEffectFrame = 0;       // the frame that last received a step's drawing
    bool overlaySetsDelay = false; // drawing in place also writes h as the frame's delay
};

// The frames a lay-over run works on: the frame store (FramePlacer), or only their delays
// and sizes when a run is counted before it starts (LayOverCount). One lay-over step is
// one walk over them, the same for both.
class LayOverFrames {
public:
    virtual ~LayOverFrames() = default;
    virtual int count() const = 0;
    virtual qint64 delay(int n) const = 0;
    virtual void setDelay(int n, qint32 delayMs) = 0;
    // Keeps frame n's picture as it is before this step draws on it: the copies a split
    // inserts.
    virtual void keepUntouched(int n) = 0;
    // Draws the step over frame n in place, writing the delay when one is given.
    virtual void drawOver(int n, std::optional<qint32> delayMs) = 0;
    // Inserts the kept picture as frame `position`; false when nothing was added.
    virtual bool insertUntouched(int position, qint32 delayMs) = 0;
    // Appends the last frame's picture from before the run with the step over it.
    virtual bool appendOverLast(qint32 delayMs) = 0;
    // The run is to stop: the step ends where it is.
    virtual bool stopping() const = 0;
};

// One step of a lay-over run: drawn over the frames it covers from state.targetFrame on,
// long frames split, frames appended past the end.
void layOverWalk(LayOverState& state, LayOverFrames& frames);

// What a run adds to the frame list and the store, known before it starts.
struct EffectPlan {
    qint64 framesAdded = 0; // new frames
    qint64 framesDrawn = 0; // frames drawn over in place
    qint64 bytes = 0;       // about how many bytes the store grows by
    bool countCut = false;  // counting stopped once framesAdded passed the limit
};

// The bytes of a frame made on a board of this size: its BMP with the separator.
qint64 boardFrameBytes(int width, int height);

// A lay-over run counted on the frames' delays and sizes, nothing drawn or stored.
// Counting stops once more than `frameLimit` frames would be added. A frame drawn over
// in place is stored in the frames' format: a BMP of `frameBytes` in a BMP format, about
// as large as the frame is now in a format that compresses (its picture with a step
// drawn over it). An appended frame is the board's BMP, a split's copy the frame's own
// block.
class LayOverCount final : public LayOverFrames {
public:
    LayOverCount(const FrameStore& store, qint64 frameBytes, qint64 frameLimit, PictureFormat frameFormat);
    const EffectPlan& plan() const { return plan_; }
    // Frames `first` to the last drawn over after the run (the typing effect's text on
    // the later frames).
    void drawLater(int first);

    int count() const override { return int(delays_.size()); }
    qint64 delay(int n) const override { return delays_[size_t(n - 1)]; }
    void setDelay(int n, qint32 delayMs) override { delays_[size_t(n - 1)] = delayMs; }
    void keepUntouched(int n) override { untouched_ = lengths_[size_t(n - 1)]; }
    void drawOver(int n, std::optional<qint32> delayMs) override;
    bool insertUntouched(int position, qint32 delayMs) override;
    bool appendOverLast(qint32 delayMs) override;
    bool stopping() const override { return plan_.countCut; }

private:
    void added(qint64 bytes);

    std::vector<qint64> delays_;
    std::vector<qint64> lengths_; // each frame's picture bytes
    qint64 frameBytes_;
    qint64 frameLimit_;
    bool drawnAsBmp_;
    qint64 untouched_ = 0;
    EffectPlan plan_;
};

// What a lay-over run of `steps` steps from the placement's target frame adds.
EffectPlan planLayOver(const FrameStore& store, const Placement& placement, qint64 steps, int stepMs,
                       bool overlaySetsDelay, qint64 frameBytes, qint64 frameLimit, PictureFormat frameFormat);
// What an insert or append run of `frames` new frames adds.
EffectPlan planNewFrames(qint64 frames, qint64 frameBytes);

// How a run's changes reach the frame store. A run works off the window's thread: each
// change (a frame added, drawn over, given a delay) runs whole on the window's thread,
// the frame panel's rows following it, or not at all once the run is to stop.
class FrameChanges {
public:
    virtual ~FrameChanges() = default;
    // Runs `change`, which changes frame `frame` (a new frame: the number it gets) and
    // says whether it did. False when it did not run or did not change anything.
    virtual bool apply(const std::function<bool()>& change, int frame) = 0;
    // True once the run is to stop: asked to, or a change failed to write.
    virtual bool stopping() const = 0;
    // A frame's picture could not be written: the run stops for this reason.
    virtual void failed(const QString& reason) = 0;
};

// Changes made at once on the calling thread, with no rows to follow; they never stop.
class DirectFrameChanges final : public FrameChanges {
public:
    bool apply(const std::function<bool()>& change, int) override { return change(); }
    bool stopping() const override { return false; }
    void failed(const QString& reason) override;
};

// Places the pictures of one 添加 run. Drawing over frames happens on `workBoard`, the
// effect's own hidden board; new and replaced frames go into `store` through `changes`,
// replaced pictures converted to `frameFormat` as every replaced frame is. The placer
// reads the store where it runs and leaves every change of it to `changes`.
class FramePlacer final : private LayOverFrames {
public:
    // For lay-over runs stepMs must be positive. Without `changes` they are made at once.
    FramePlacer(FrameStore& store, int frameFormat, const Placement& placement, Canvas& workBoard, int stepMs,
                bool overlaySetsDelay = false, FrameChanges* changes = nullptr);
    ~FramePlacer() override;

    bool layingOver() const { return placement_.mode == PlacementMode::layOver; }
    const LayOverState& layOverState() const { return state_; }
    int lastEffectFrame() const { return state_.lastEffectFrame; }

    // Told after every frame added or drawn over; returning false stops the run: the
    // current step ends where it is and stopped() is true from then on.
    void setFrameHook(std::function<bool()> hook) { hook_ = std::move(hook); }
    // True once the run stops: the frame hook said so, or `changes` is stopping.
    bool stopped() const { return stopped_ || changes_->stopping(); }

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
    // Adds a frame through `changes`; false when it was not added.
    bool addFrame(const QByteArray& picture, int position, qint32 delayMs);
    void frameDone();

    int count() const override;
    qint64 delay(int n) const override;
    void setDelay(int n, qint32 delayMs) override;
    void keepUntouched(int n) override;
    void drawOver(int n, std::optional<qint32> delayMs) override;
    bool insertUntouched(int position, qint32 delayMs) override;
    bool appendOverLast(qint32 delayMs) override;
    bool stopping() const override { return stopped(); }

    // Writes a picture's block where the run works (see BlockWriter); its offset, or nothing
    // after telling `changes_` why with `failure` ("…：%1").
    std::optional<qint64> writeBlock(const QByteArray& picture, const QString& failure);

    FrameStore& store_;
    std::unique_ptr<BlockWriter> writer_;
    int frameFormat_;
    Placement placement_;
    Canvas& board_;
    LayOverState state_;
    std::optional<QByteArray> untouchedLast_;
    std::optional<QByteArray> untouched_;
    StepContent content_;
    std::function<bool()> hook_;
    bool stopped_ = false;
    DirectFrameChanges direct_;
    FrameChanges* changes_;
};
