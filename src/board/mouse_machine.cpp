// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/mouse_machine.h"

#include "board/handles.h"
#include "board/hit_test.h"
#include "board/render.h"
#include "board/shape_eraser.h"
#include "board/tools.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {


void drawHandles(BoardGlobals& board, const BoardHost& host)
{
    drawSelectionHandles(board, textBoxRect(host));
}

void growDirtyRect(BoardGlobals& board, int x, int y)
{
    Rect& d = board.dirtyRect;
    if (x < d.left)
        d.left = x;
    if (x > d.right)
        d.right = x;
    if (y < d.top)
        d.top = y;
    if (y > d.bottom)
        d.bottom = y;
}

bool isFigureTool(const QString& tool)
{
    return tool == kToolLine || tool == kToolRectangle || tool == kToolEllipse || tool == kToolArrow;
}

// Clears an area of a board to the board's background colour.
void clearArea(Canvas& canvas, const Rect& area)
{
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return;
    Canvas fill(w, h);
    fill.setBackgroundColour(canvas.backgroundColour());
    fill.clear();
    canvas.copyFrom(fill, 0, 0, w, h, area.left, area.top);
}

void commonEnd(BoardGlobals& board, BoardHost& host, int x, int y)
{
    if (!host.textBoxVisible()) {
        saveMainBoard(board);
    } else {
        board.grabbedHandle = handleAtPoint(board, x, y);
        if (board.grabbedHandle != 0) {
            host.captureMouse(true);
            const QRect box = host.textBoxGeometry();
            const int l = box.x(), t = box.y(), w = box.width(), h = box.height();
            board.grabOffset.setX(x < l ? l - x : x - l - w);
            board.grabOffset.setY(y < t ? t - y : y - t - h);
            board.endPoint = QPoint(l + w, t + h);
            showSavedBoard(board);
            repaintBoard(board);
        }
    }
    board.mouseState = 1;
    board.previewDrawn = false;
}

void reopenText(BoardGlobals& board, BoardHost& host, int d)
{
    board.selectedShape = d;
    redrawShapes(board, 0);
    saveMainBoard(board);
    const ShapeRecord& shape = board.shapeList.at(d);
    host.setTextBoxText(shape.text);
    const Rect& r = shape.rect;
    host.setTextBoxGeometry(QRect(r.left - 1, r.top - 1, clampToInt32(qint64(r.right) - r.left + 10),
                                  clampToInt32(qint64(r.bottom) - r.top + 10)));
    board.editedTextShape = d;
    board.editedTextRecord = shape;
    board.selectionRect = r;
    host.showTextBox();
    drawHandles(board, host);
    board.selectedShape = 0;
}

void selectPress(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    if (keyState == kKeyCtrl) {
        board.selectedShape = 0;
        setBoardPointer(board, kPointerCross);
        commonEnd(board, host, x, y);
        return;
    }
    const int d = hitTestShapes(board, x, y);
    if (d > 0) {
        board.selectedShape = d;
        redrawShapes(board, 1);
        board.selectionRect = board.shapeList.at(d).rect;
        drawHandles(board, host);
        const ShapeRecord& shape = board.shapeList.at(d);
        if (host.propertiesPanelLoaded() && shape.kind != kKindPicture)
            host.showShapeStyleInPanel(shape);
        board.mouseState = 1;
        return;
    }
    board.grabbedHandle = handleAtPoint(board, x, y);
    if (board.grabbedHandle != 0) {
        board.mouseState = 1;
        return;
    }
    if (board.selectedShape != 0) {
        board.selectedShape = 0;
        if (board.handlesDrawn) {
            repaintBoard(board);
            board.handlesDrawn = false;
        }
        if (host.propertiesPanelLoaded())
            host.fillPropertiesPanel();
    }
    commonEnd(board, host, x, y);
}

void drawFigurePreview(BoardGlobals& board, BoardHost& host, const QString& tool, int x, int y, int keyState)
{
    const QPoint s = board.dragStart;
    restoreCompositeBoard(board);
    // The preview takes the style the committed shape will get.
    applyShapeStyle(board, readBoardStyle(board));
    Canvas& c = board.compositeBoard;
    const std::optional<QPoint> end = constrainedEnd(tool, s, QPoint(x, y), keyState);
    if (tool == kToolLine) {
        if (end)
            c.drawLine(s.x(), s.y(), end->x(), end->y());
    } else if (tool == kToolRectangle || tool == kToolEllipse) {
        if (keyState == kKeyShift)
            board.endPoint = *end;
        if (tool == kToolEllipse)
            c.drawEllipse(s.x(), s.y(), end->x(), end->y());
        else if (host.roundedCorners())
            c.drawRoundedRectangle(s.x(), s.y(), end->x(), end->y(), board.cornerWidth, board.cornerHeight);
        else
            c.drawRectangle(s.x(), s.y(), end->x(), end->y());
    } else if (tool == kToolArrow) {
        c.drawLine(s.x(), s.y(), x, y);
        drawArrowHead(c, s.x(), s.y(), clampToInt32(qint64(x) - s.x()), clampToInt32(qint64(y) - s.y()));
    } else if (tool == kToolPolygon) {
        drawPolyline(c, board.strokePoints);
        c.drawLine(s.x(), s.y(), x, y);
    }
    showCompositeBoard(board);
}

void resizeTextBox(BoardGlobals& board, BoardHost& host, int x, int y)
{
    const QRect box = host.textBoxGeometry();
    qint64 left = box.x(), top = box.y(), width = box.width(), height = box.height();
    const qint64 l = left, t = top;
    const QPoint g = board.grabOffset;
    const QPoint e = board.endPoint;
    const int h = board.grabbedHandle;
    if (h == 1 || h == 2 || h == 8) {
        height = qint64(e.y()) - y - g.y();
        top = qint64(y) + g.y();
    }
    if (h == 2 || h == 3 || h == 4)
        width = qint64(x) - l - g.x();
    if (h == 4 || h == 5 || h == 6)
        height = qint64(y) - t - g.y();
    if (h == 6 || h == 7 || h == 8) {
        left = qint64(x) + g.x();
        width = qint64(e.x()) - x - g.x();
    }
    host.setTextBoxGeometry(QRect(clampToInt32(left), clampToInt32(top), clampToInt32(std::max<qint64>(width, 0)),
                                  clampToInt32(std::max<qint64>(height, 0))));
}

void setBand(BoardGlobals& board, QPoint s, int x, int y)
{
    board.rubberBand = Rect{s.x(), s.y(), x, y}.normalised();
    showFocusBand(board);
}

void commitFigure(BoardGlobals& board, BoardHost& host, const QString& tool, int x, int y, int keyState)
{
    board.previewDrawn = false;
    ShapeRecord shape = freshShapeRecord();
    shape.kind = tool;
    if (tool == kToolFreehand) {
        shape.points = board.strokePoints;
        shape.rect = board.dirtyRect;
    } else if (isFigureTool(tool)) {
        const QPoint s = board.dragStart;
        const std::optional<QPoint> end = constrainedEnd(tool, s, QPoint(x, y), keyState);
        if (!end)
            return; // the preview showed no line
        Rect r{s.x(), s.y(), end->x(), end->y()};
        const bool line = tool == kToolLine || tool == kToolArrow;
        QPoint first(0, 0);
        if (r.left > r.right) {
            std::swap(r.left, r.right);
            if (line)
                first.setX(1);
        }
        if (r.top > r.bottom) {
            std::swap(r.top, r.bottom);
            if (line)
                first.setY(1);
        }
        if (tool == kToolRectangle && host.roundedCorners())
            first = QPoint(board.cornerWidth, board.cornerHeight);
        shape.points = {first};
        shape.rect = r;
    } else {
        return;
    }
    shape.style = readBoardStyle(board);
    board.addShape(shape);
}

void releaseSelected(BoardGlobals& board, BoardHost& host)
{
    ShapeRecord& shape = board.shapeList.at(board.selectedShape);
    Rect& r = shape.rect;
    const bool line = shape.kind == kKindLine || shape.kind == kKindArrow;
    if (shape.points.isEmpty())
        shape.points.append(QPoint(0, 0));
    // A swapped axis turns the flip flag over, so the line keeps the direction it was dragged to.
    if (r.left > r.right) {
        std::swap(r.left, r.right);
        if (line)
            shape.points[0].setX(shape.points[0].x() == 1 ? 0 : 1);
    }
    if (r.top > r.bottom) {
        std::swap(r.top, r.bottom);
        if (line)
            shape.points[0].setY(shape.points[0].y() == 1 ? 0 : 1);
    }
    board.selectionRect = r;
    redrawShapes(board, 0);
    drawHandles(board, host);
    board.mouseState = 0;
}

void cutOut(BoardGlobals& board, BoardHost& host)
{
    removeFocusBand(board);
    const Rect band = board.rubberBand;
    if (!(std::abs(qint64(band.right) - band.left) > 1 && std::abs(qint64(band.bottom) - band.top) > 1))
        return;
    const Rect r = band.normalised().clampedTo(board.mainBoard.width(), board.mainBoard.height());
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    int picture = 0;
    if (w > 0 && h > 0) {
        board.scratchBoard.resize(w, h);
        board.scratchBoard.copyFrom(board.mainBoard, r.left, r.top, w, h, 0, 0);
        picture = board.pictures.add(board.scratchBoard.image());
    }
    if (picture == 0) {
        board.rubberBand.right = 0;
        return;
    }
    clearArea(board.mainBoard, r);
    saveMainBoard(board);
    board.mainBoard.copyFrom(board.scratchBoard, 0, 0, w, h, r.left, r.top);
    notifyMainBoardChanged(board);

    ShapeRecord shape = freshShapeRecord();
    shape.kind = kKindPicture;
    shape.picture = picture;
    shape.points = {QPoint(int(board.mainBoard.backgroundColour()), 0)};
    shape.rect = r;
    board.selectionRect = r;
    board.addShape(shape, PictureHold::Adopt);
    drawHandles(board, host);
    eraseShapesInRect(board, r, EraseMode::AllButTop);
    board.selectedShape = board.shapeList.count();
    board.rubberBand.right = 0;
}

void textRelease(BoardGlobals& board, BoardHost& host)
{
    host.captureMouse(false);
    if (board.rubberBand.right == 0) {
        if (host.textBoxVisible())
            drawHandles(board, host);
        return;
    }
    removeFocusBand(board);
    const Rect band = board.rubberBand; // normalised while it was dragged
    if (qint64(band.right) - band.left > 5 && qint64(band.bottom) - band.top > 5) {
        host.setTextBoxGeometry(QRect(band.left, band.top, band.right - band.left, band.bottom - band.top));
        board.selectionRect = band;
        showSavedBoard(board);
        host.showTextBox();
        host.focusTextBox();
        drawHandles(board, host);
    }
    board.rubberBand.right = 0;
}

void cropRelease(BoardGlobals& board, BoardHost& host)
{
    const Rect band = board.rubberBand;
    if (!(std::abs(qint64(band.right) - band.left) > 1 && std::abs(qint64(band.bottom) - band.top) > 1))
        return;
    removeFocusBand(board);
    if (!host.askYesNo(QStringLiteral("确定剪裁图片吗？"))) {
        board.mouseState = 0;
        return;
    }
    const Rect r = band.normalised().clampedTo(board.mainBoard.width(), board.mainBoard.height());
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) {
        board.mouseState = 0;
        return;
    }
    board.scratchBoard.resize(w, h);
    board.scratchBoard.copyFrom(board.mainBoard, r.left, r.top, w, h, 0, 0);
    const QImage kept = board.scratchBoard.image();
    board.mainBoard.resize(w, h);
    resizeWorkBoards(board);
    host.cropFramesToBand(r);
    board.rubberBand = Rect{};
    board.mainBoard.drawPicture(kept, 0, 0, w, h);
    notifyMainBoardChanged(board);
    host.hideResizeHandles();
}

void pickRelease(BoardGlobals& board, BoardHost& host)
{
    if (!host.pickerArmed())
        return;
    host.applyPickedColour();
    host.showToolChosen(board.previousToolIndex);
    selectTool(board, host, board.previousToolIndex);
}

} // namespace

ShapeRecord freshShapeRecord()
{
    return ShapeRecord();
}

std::optional<QPoint> constrainedEnd(const QString& tool, QPoint s, QPoint p, int keyState)
{
    if (keyState != kKeyShift)
        return p;
    if (tool == kToolLine) {
        const qint64 dx = std::abs(qint64(p.x()) - s.x());
        const qint64 dy = std::abs(qint64(p.y()) - s.y());
        if (dx > dy)
            return QPoint(p.x(), s.y());
        if (dy > dx)
            return QPoint(s.x(), p.y());
        return std::nullopt;
    }
    if (tool == kToolRectangle || tool == kToolEllipse) {
        const qint64 k = ((qint64(p.x()) - s.x()) + (qint64(p.y()) - s.y())) / 2;
        return QPoint(clampToInt32(s.x() + k), clampToInt32(s.y() + k));
    }
    return p;
}

std::optional<Rect> textBoxRect(const BoardHost& host)
{
    if (!host.textBoxVisible())
        return std::nullopt;
    const QRect g = host.textBoxGeometry();
    return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void repaintBoard(BoardGlobals& board)
{
    hideSelectionHandles(board);
    removeFocusBand(board);
    notifyMainBoardChanged(board);
}

void boardLeftDown(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    board.dragStart = QPoint(x, y);
    const QString& tool = board.currentTool;
    if (tool == kToolFreehand || tool == kToolPolygon) {
        if (tool == kToolPolygon && board.mouseState == 1)
            return;
        board.strokePoints = {QPoint(x, y)};
        board.dirtyRect = Rect{x, y, 0, 0};
    } else if (tool == kToolSpray) {
        host.sprayPress(x, y);
    } else if (tool == kToolSelect) {
        selectPress(board, host, x, y, keyState);
        return;
    } else if (tool == kToolText) {
        const int d = hitTestShapes(board, x, y);
        if (d > 0 && board.shapeList.at(d).kind == kKindText) {
            reopenText(board, host, d);
            return;
        }
    }
    commonEnd(board, host, x, y);
}

void boardMouseMove(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    const QString& tool = board.currentTool;
    if (tool == kToolEraser) {
        host.eraserMouseMove(x, y, keyState);
        return;
    }
    if (board.mouseState == 0) {
        if (tool == kToolSelect) {
            const int d = hitTestShapes(board, x, y);
            if (d > 0)
                setBoardPointer(board, keyState == kKeyCtrl ? kPointerCross : kPointerMove);
            else if (board.selectedShape != 0) {
                if (handleAtPoint(board, x, y) == 0)
                    setBoardPointer(board, kPointerCross);
            } else
                setBoardPointer(board, kPointerCross);
        } else if (tool == kToolText) {
            if (handleAtPoint(board, x, y) == 0)
                setBoardPointer(board, kPointerCross);
        } else if (tool == kToolCrop) {
            setBoardPointer(board, kPointerCross);
        } else if (tool == kToolPicker) {
            setBoardPointer(board, kPointerPicker);
            host.showPickedColour(board.mainBoard.pixel(x, y) & 0xFFFFFF);
        } else if (!tool.isEmpty()) {
            setBoardPointer(board, kPointerDrawing);
        }
        return;
    }

    const QPoint s = board.dragStart;
    if (tool == kToolFreehand) {
        board.mainBoard.drawLine(s.x(), s.y(), x, y);
        notifyMainBoardChanged(board);
        growDirtyRect(board, x, y);
        board.dragStart = QPoint(x, y);
        board.strokePoints.append(QPoint(x, y));
        board.previewDrawn = true;
    } else if (isFigureTool(tool)) {
        drawFigurePreview(board, host, tool, x, y, keyState);
    } else if (tool == kToolPolygon) {
        drawFigurePreview(board, host, tool, x, y, keyState);
        if (QPoint(x, y) == s)
            board.mouseState = 2;
    } else if ((tool == kToolText || tool == kToolCrop) && board.grabbedHandle == 0) {
        setBand(board, s, x, y);
    } else if (tool == kToolText) {
        resizeTextBox(board, host, x, y);
    } else if (tool == kToolSpray) {
        board.endPoint = QPoint(x, y);
    } else if (tool == kToolSelect) {
        if (board.shapeList.isValidIndex(board.selectedShape)) {
            dragSelectedShape(board, x, y, keyState);
        } else if (x != s.x() && y != s.y()) {
            showSavedBoard(board);
            setBand(board, s, x, y);
        }
    }
}

void boardLeftUp(BoardGlobals& board, BoardHost& host, int x, int y, int keyState)
{
    board.grabbedHandle = 0;
    const QString& tool = board.currentTool;
    if (tool == kToolPolygon) {
        if (board.mouseState == 2) {
            board.mouseState = 0;
            if (board.previewDrawn)
                finishPolygon(board);
            return;
        }
        growDirtyRect(board, x, y);
        board.dragStart = QPoint(x, y);
        board.strokePoints.append(QPoint(x, y));
        if (board.strokePoints.size() > 2)
            board.previewDrawn = true;
        return;
    }
    if (tool == kToolSelect && board.shapeList.isValidIndex(board.selectedShape)) {
        releaseSelected(board, host);
        return;
    }
    if (tool == kToolSelect && board.selectedShape == 0 && board.rubberBand.right != 0) {
        cutOut(board, host);
    } else if (board.previewDrawn) {
        commitFigure(board, host, tool, x, y, keyState);
    } else if (tool == kToolText) {
        textRelease(board, host);
    } else if (tool == kToolCrop) {
        cropRelease(board, host);
    } else if (tool == kToolSpray) {
        host.sprayRelease();
    } else if (tool == kToolPicker) {
        pickRelease(board, host);
    }
    board.mouseState = 0;
}

void boardRightDown(BoardGlobals& board, BoardHost& host, int x, int y)
{
    if (board.mouseState != 1) {
        board.placementPoint = QPoint(x, y);
        board.mouseState = 0;
        host.openBoardPopupMenu();
    } else if (board.previewDrawn) {
        finishPolygon(board);
    }
    board.mouseState = 0;
}

void finishPolygon(BoardGlobals& board)
{
    board.previewDrawn = false;
    if (board.currentTool != kToolPolygon || board.strokePoints.size() <= 2)
        return;
    ShapeRecord shape = freshShapeRecord();
    shape.kind = board.currentTool;
    shape.points = board.strokePoints;
    shape.rect = board.dirtyRect;
    shape.style = readBoardStyle(board);
    board.addShape(shape);
}
