// SPDX-License-Identifier: GPL-3.0-or-later
// 喷枪: the spray gun. While the button is held, every tick of 时钟_喷射 sprinkles dots of
// the spray colour on rings of whole radii around the pointer, onto 主画板 and onto
// compositeBoard (which holds nothing else meanwhile); the release stores the dots as one
// selected "图片" shape keyed by the empty-board colour.
#include "board/tools/spray_tool.h"

#include "board/tools/board_tool.h"
#include "platform/text_number.h"

#include <array>
#include <cmath>

namespace {

// cos and sin of every whole degree 1 .. 360 (index 0 is 360), the angle first stored
// as a 4-byte float as the dots always had it.
struct DegreeTable {
    std::array<double, 361> cosine{};
    std::array<double, 361> sine{};
    DegreeTable()
    {
        for (int a = 1; a <= 360; ++a) {
            const float theta = float(a * 3.1415926535 / 180);
            cosine[a] = std::cos(double(theta));
            sine[a] = std::sin(double(theta));
        }
    }
};

const DegreeTable& degrees()
{
    static const DegreeTable table;
    return table;
}

class SprayTool final : public BoardTool {
public:
    void begin(ToolContext c) override { c.board.tools.options.sprayRandom.seed(std::random_device{}()); }
    void press(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)keys;
        centre_ = at;
        dirty_ = Rect{at.x(), at.y(), at.x(), at.y()};
        dotDrawn_ = false;
        c.board.canvases.compositeBoard.setBackgroundColour(kEmptyBoardColour);
        c.board.canvases.compositeBoard.clear();
        c.timers().timer(kSprayTimer).start(10, weak_from_this(), [this, c] { tick(c); });
        startGesture(c, at);
    }
    void move(ToolContext c, QPoint at, KeyState keys) override
    {
        (void)c, (void)keys;
        centre_ = at;
    }
    void release(ToolContext c, QPoint at, KeyState keys) override;

    int cursor() const override { return kPointerDrawing; }

private:
    // Every tick of the spray timer while the button is held.
    void tick(ToolContext c);

    QPoint centre_; // where the pointer is
    Rect dirty_;    // the box of the press point and the dots drawn, right and bottom the largest
    bool dotDrawn_ = false;
};

void SprayTool::tick(ToolContext c)
{
    if (mouseState_ != MouseState::Held)
        return;
    BoardState& board = c.board;
    ToolOptions& options = board.tools.options;
    const int radius = std::max(options.sprayRadius, 1);
    std::uniform_int_distribution<int> radii(1, radius);
    std::uniform_int_distribution<int> angles(1, 360);
    const DegreeTable& table = degrees();
    const Colour colour = options.sprayColour;
    const int width = board.canvases.mainBoard.width(), height = board.canvases.mainBoard.height();
    bool drawn = false;
    for (int i = 0; i < options.sprayDotsPerTick; ++i) {
        const int r = radii(options.sprayRandom);
        const int a = angles(options.sprayRandom);
        const int x = truncateToInt(r * table.cosine[a] + centre_.x());
        const int y = truncateToInt(r * table.sine[a] + centre_.y());
        // A dot off the board is not drawn, and does not widen the picture either.
        if (x < 0 || y < 0 || x >= width || y >= height)
            continue;
        dirty_.left = std::min(dirty_.left, x);
        dirty_.right = std::max(dirty_.right, x);
        dirty_.top = std::min(dirty_.top, y);
        dirty_.bottom = std::max(dirty_.bottom, y);
        board.canvases.mainBoard.setPixel(x, y, colour);
        board.canvases.compositeBoard.setPixel(x, y, colour);
        drawn = true;
    }
    if (drawn) {
        dotDrawn_ = true;
        notifyMainBoardChanged(board.canvases);
    }
}

void SprayTool::release(ToolContext c, QPoint at, KeyState keys)
{
    (void)at, (void)keys;
    BoardState& board = c.board;
    c.timers().timer(kSprayTimer).stop();
    dropPreview(board.canvases);
    const int w = int(dirty_.width()), h = int(dirty_.height());
    if (mouseState_ == MouseState::Held && dotDrawn_ && w > 0 && h > 0) {
        // The picture is the box from its left-top corner, right and bottom left out: the
        // dots of the last column and row are not in it, and go at the next redraw.
        board.canvases.scratchBoard.setBackgroundColour(kEmptyBoardColour);
        board.canvases.scratchBoard.resize(w, h);
        board.canvases.scratchBoard.copyFrom(board.canvases.compositeBoard, dirty_.left, dirty_.top, w, h, 0, 0);
        const int picture = board.document.pictures.add(board.canvases.scratchBoard.image());
        if (picture != 0) {
            ShapeRecord shape;
            shape.kind = kKindPicture;
            shape.picture = picture;
            shape.points = {QPoint(int(board.canvases.compositeBoard.backgroundColour()), 0)};
            shape.rect = dirty_;
            shape.style = readBoardStyle(board.canvases);
            board.document.addShape(shape, PictureHold::Adopt);
            board.document.selectedShape = board.document.shapeList.count();
        }
    }
    board.canvases.compositeBoard.setBackgroundColour(board.canvases.mainBoard.backgroundColour());
    dotDrawn_ = false;
    mouseState_ = MouseState::Up;
}

} // namespace

std::unique_ptr<BoardTool> makeSprayTool()
{
    return std::make_unique<SprayTool>();
}
