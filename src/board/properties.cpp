// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/properties.h"

#include "board/render.h"
#include "core/settings.h"
#include "platform/text_number.h"

#include <algorithm>

namespace {

// The selected shape, or nullptr with none.
ShapeRecord* selected(BoardDocument& document)
{
    return document.shapeList.isValidIndex(document.selectedShape) ? &document.shapeList.at(document.selectedShape)
                                                                   : nullptr;
}

bool takesPenAndBrush(const ShapeRecord& shape)
{
    return shape.kind != kKindText && shape.kind != kKindPicture;
}

void save(const PanelContext& c, const char* key, const QString& value)
{
    if (c.settings)
        c.settings->writeDrawingSetting(QString::fromUtf8(key), value);
}

int clampedNumber(const QString& typed, int low, int high)
{
    return std::clamp(textToInt(typed), low, high);
}

// Both boards, 主画板 and compositeBoard.
template <typename F>
void onBothBoards(WorkBoards& canvases, F&& set)
{
    set(canvases.mainBoard);
    set(canvases.compositeBoard);
}

void showTextBoxStyle(const PanelContext& c)
{
    if (c.textBox)
        c.textBox(c.board.canvases.mainBoard.font(), c.board.canvases.mainBoard.textColour());
}

} // namespace

void changeStyle(PanelContext c, StyleControl control, int index, const QString& typed)
{
    BoardState& board = c.board;
    if (!board.tools.options.panelReady)
        return;
    const int value = control == StyleControl::PenWidth ? clampedNumber(typed, 0, kMaxPenWidth) : index;
    if (ShapeRecord* shape = selected(board.document)) {
        if (!takesPenAndBrush(*shape))
            return;
        StyleRecord& s = shape->style;
        switch (control) {
        case StyleControl::PenType:
            s.penType = value;
            break;
        case StyleControl::BrushType:
            s.brushType = value;
            break;
        case StyleControl::DrawingUnit:
            s.drawingUnit = value;
            break;
        case StyleControl::DrawMode:
            s.drawMode = value;
            break;
        case StyleControl::PenWidth:
            s.penWidth = value;
            break;
        }
        redrawShapes(board.document, board.canvases);
        return;
    }
    onBothBoards(board.canvases, [&](Canvas& canvas) {
        switch (control) {
        case StyleControl::PenType:
            canvas.setPenType(value);
            break;
        case StyleControl::BrushType:
            canvas.setBrushType(value);
            break;
        case StyleControl::DrawingUnit:
            canvas.setDrawingUnit(value);
            break;
        case StyleControl::DrawMode:
            canvas.setDrawMode(value);
            break;
        case StyleControl::PenWidth:
            canvas.setPenWidth(value);
            break;
        }
    });
    if (control == StyleControl::PenWidth)
        save(c, kKeyPenWidth, typed);
}

void changeFontSize(PanelContext c, const QString& typed)
{
    BoardState& board = c.board;
    if (!board.tools.options.panelReady)
        return;
    const int size = clampedNumber(typed, kMinFontSize, kMaxFontSize);
    if (ShapeRecord* shape = selected(board.document)) {
        if (shape->kind == kKindText) {
            shape->style.font.size = size;
            redrawShapes(board.document, board.canvases);
        }
        return;
    }
    CanvasFont font = board.canvases.mainBoard.font();
    font.size = size;
    board.canvases.mainBoard.setFont(font);
    showTextBoxStyle(c);
    save(c, kKeyFontSize, typed);
}

void pressPicker(ToolOptions& options, PickerTag tag)
{
    options.pickerControl = tag;
    options.pickerArmed = true;
}

PickerTag resolvePickerTag(ToolOptions& options, PickerTag raisedBy)
{
    if (options.pickerTag != PickerTag::None)
        return std::exchange(options.pickerTag, PickerTag::None);
    options.pickerControl = raisedBy;
    return raisedBy;
}

void changePickerColour(PanelContext c, PickerTag tag, Colour colour)
{
    BoardState& board = c.board;
    ShapeRecord* shape = selected(board.document);
    const QString text = QString::number(colour);
    switch (tag) {
    case PickerTag::Pen:
    case PickerTag::Brush: {
        const bool pen = tag == PickerTag::Pen;
        if (shape) {
            if (takesPenAndBrush(*shape)) {
                (pen ? shape->style.penColor : shape->style.brushColor) = qint32(colour);
                redrawShapes(board.document, board.canvases);
            }
            return;
        }
        onBothBoards(board.canvases,
                     [&](Canvas& canvas) { pen ? canvas.setPenColour(colour) : canvas.setBrushColour(colour); });
        save(c, pen ? kKeyPenColour : kKeyBrushColour, text);
        return;
    }
    case PickerTag::Spray:
        board.tools.options.sprayColour = colour;
        save(c, kKeySprayColour, text);
        return;
    case PickerTag::Text:
    case PickerTag::TextBack: {
        const bool fore = tag == PickerTag::Text;
        if (shape) {
            if (shape->kind == kKindText) {
                (fore ? shape->style.textColor : shape->style.textBackColor) = qint32(colour);
                redrawShapes(board.document, board.canvases);
            }
            return;
        }
        if (fore) {
            board.canvases.mainBoard.setTextColour(colour);
            showTextBoxStyle(c);
            save(c, kKeyTextColour, text);
        } else {
            onBothBoards(board.canvases, [&](Canvas& canvas) { canvas.setTextBackColour(colour); });
        }
        return;
    }
    case PickerTag::Background:
        onBothBoards(board.canvases, [&](Canvas& canvas) { canvas.setBackgroundColour(colour); });
        redrawShapes(board.document, board.canvases);
        save(c, kKeyBoardBackground, text);
        return;
    case PickerTag::None:
        return;
    }
}

void setSprayRange(PanelContext c, const QString& typed)
{
    // A range below 2 would leave no radius to choose from: the dots keep to radius 1.
    c.board.tools.options.sprayRadius = std::clamp(textToInt(typed) / 2, 1, kMaxSprayRadius);
    save(c, kKeySprayRange, typed);
}

void setSprayRate(PanelContext c, const QString& typed)
{
    c.board.tools.options.sprayDotsPerTick = clampedNumber(typed, 0, kMaxSprayDotsPerTick);
    save(c, kKeySpraySpeed, typed);
}

void setCornerWidth(ToolState& tools, const QString& typed)
{
    tools.cornerWidth = clampedNumber(typed, 0, kMaxCornerSize);
}

void setCornerHeight(ToolState& tools, const QString& typed)
{
    tools.cornerHeight = clampedNumber(typed, 0, kMaxCornerSize);
}

int eraserSide(const QString& typed)
{
    return clampedNumber(typed, 1, kMaxEraserSide);
}

void setBoardSize(WorkBoards& canvases, int width, int height, bool workBoardsToo)
{
    width = std::clamp(width, 1, kMaxBoardSide);
    height = std::clamp(height, 1, kMaxBoardSide);
    if (canvases.mainBoard.width() != width || canvases.mainBoard.height() != height) {
        const Canvas before = canvases.mainBoard;
        canvases.mainBoard.resize(width, height);
        canvases.mainBoard.copyFrom(before, 0, 0, before.width(), before.height(), 0, 0);
    }
    if (workBoardsToo)
        resizeWorkBoards(canvases);
    notifyMainBoardChanged(canvases);
}

void applyChosenFont(PanelContext c, const CanvasFont& chosen, Colour colour)
{
    BoardState& board = c.board;
    CanvasFont font = chosen;
    font.angle = board.canvases.mainBoard.font().angle;
    font.size = std::clamp(font.size, kMinFontSize, kMaxFontSize);
    ShapeRecord* shape = selected(board.document);
    if (shape && shape->kind == kKindText) {
        shape->style.font = font;
        redrawShapes(board.document, board.canvases);
        return;
    }
    board.canvases.mainBoard.setFont(font);
    board.canvases.mainBoard.setTextColour(colour);
    showTextBoxStyle(c);
}

PanelValues panelValues(const WorkBoards& canvases)
{
    const Canvas& b = canvases.mainBoard;
    return PanelValues{b.width(),      b.height(),         b.penColour(),        b.brushColour(),
                       b.textColour(), b.textBackColour(), b.backgroundColour(), b.font().size,
                       b.penWidth(),   b.penType(),        b.brushType()};
}
