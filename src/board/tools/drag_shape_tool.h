// SPDX-License-Identifier: GPL-3.0-or-later
// The tools that drag a shape out from the press point to the pointer (直线, 箭头, 矩形,
// 椭圆). The preview is the shape the release stores, drawn by its kind's row of the
// shape kinds table; a tool of this family names its kind and, where it has one, the
// corner Shift forces.
#pragma once

#include "board/tools/board_tool.h"

#include <QString>

class DragShapeTool : public BoardTool {
public:
    explicit DragShapeTool(const QString& kind);

    void move(ToolContext c, QPoint at, KeyState keys) override;
    void release(ToolContext c, QPoint at, KeyState keys) override;
    int cursor() const override { return kPointerDrawing; }

    // The shape a drag from the press point to `at` makes; none when Shift leaves no shape.
    std::optional<ShapeRecord> shapeTo(ToolContext c, QPoint at, KeyState keys) const;

protected:
    // Where the drag from `from` ends when the pointer is at `to` with these keys.
    virtual std::optional<QPoint> corner(QPoint from, QPoint to, KeyState keys) const;
    // The first point of the stored shape; `flags` are the direction flags of its kind.
    virtual QPoint firstPoint(ToolContext c, QPoint flags) const;

    // Shift alone: the corner of the square whose side is the mean of the two distances.
    static std::optional<QPoint> squareCorner(QPoint from, QPoint to, KeyState keys);

private:
    const QString kind_; // its own copy: the text it was made with may go first
};
