// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/picture_transform.h"

#include "board/handles.h"
#include "board/render.h"
#include "codec/picture.h"
#include "platform/bitmap_ops.h"
#include "platform/geometry.h"
#include "platform/log.h"
#include "platform/prompts.h"
#include "platform/text_number.h"

namespace {

struct TransformTexts {
    const char* noPicture;
    const char* notPicture;
};

constexpr TransformTexts kRotateTexts{"请先要旋转的图片", "只能对图片进行旋转"};
constexpr TransformTexts kFlipTexts{"请先要翻转的图片", "只能对图片进行翻转"};

// The shape a transform works on: the selection, else the frame background; 0 after the
// user was told why there is none.
int transformTarget(const BoardDocument& document, Prompts& prompts, const TransformTexts& texts)
{
    int target = document.selectedShape;
    if (!document.shapeList.isValidIndex(target)) {
        if (document.shapeList.isEmpty() || !isFrameBackground(document.shapeList.at(1))) {
            prompts.message(QString::fromUtf8(texts.noPicture), QString(), PromptIcon::Information);
            return 0;
        }
        target = 1;
    }
    if (document.shapeList.at(target).kind != kKindPicture) {
        prompts.message(QString::fromUtf8(texts.notPicture), QString(), PromptIcon::Warning);
        return 0;
    }
    return target;
}

bool fitsPicture(qint64 w, qint64 h)
{
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

// The target's picture drawn unscaled at (0, 0) on a w × h scratch board.
std::optional<QImage> cutOut(const BoardDocument& document, WorkBoards& canvases, const ShapeRecord& shape, int w,
                             int h)
{
    const QImage* picture = document.pictures.picture(shape.picture);
    if (!picture)
        return std::nullopt;
    canvases.scratchBoard.resize(w, h);
    canvases.scratchBoard.drawPicture(*picture, 0, 0, picture->width(), picture->height());
    return canvases.scratchBoard.image();
}

// The shape shows `picture` from now on; its old picture's hold goes. False (nothing
// changed) when the picture cannot be stored.
bool replacePicture(BoardDocument& document, ShapeRecord& shape, const QImage& picture)
{
    const int number = document.pictures.add(picture);
    if (number == 0)
        return false;
    document.pictures.release(shape.picture);
    shape.picture = number;
    return true;
}

} // namespace

void rotatePicture(BoardState& board, Prompts& prompts)
{
    const int target = transformTarget(board.document, prompts, kRotateTexts);
    if (target == 0)
        return;
    const std::optional<QString> answer = prompts.askText(QStringLiteral("输入要旋转的角度："));
    if (!answer)
        return;
    const float degrees = float(textToReal(*answer));

    ShapeRecord& shape = board.document.shapeList.at(target);
    const qint64 w = qint64(shape.rect.right) - shape.rect.left;
    const qint64 h = qint64(shape.rect.bottom) - shape.rect.top;
    if (!fitsPicture(w, h)) {
        qCWarning(lcBoard) << "rotate: the picture's rect has no usable size" << w << h;
        return;
    }
    const std::optional<QImage> cut = cutOut(board.document, board.canvases, shape, int(w), int(h));
    if (!cut)
        return;
    const QImage turned = rotateBitmap(*cut, degrees, board.canvases.mainBoard.backgroundColour());
    if (!replacePicture(board.document, shape, turned))
        return;
    const qint64 dx = (qint64(turned.width()) - w) / 2; // C++ division truncates toward zero
    const qint64 dy = (qint64(turned.height()) - h) / 2;
    const qint64 left = qint64(shape.rect.left) - dx;
    const qint64 top = qint64(shape.rect.top) - dy;
    shape.rect = Rect{clampToInt32(left), clampToInt32(top), clampToInt32(left + turned.width()),
                      clampToInt32(top + turned.height())};
    redrawShapes(board.document, board.canvases);
    drawSelectionHandles(board.overlay);
}

void flipPicture(BoardDocument& document, WorkBoards& canvases, Prompts& prompts, bool horizontal, bool vertical)
{
    const int target = transformTarget(document, prompts, kFlipTexts);
    if (target == 0)
        return;
    ShapeRecord& shape = document.shapeList.at(target);
    const QSize size = document.pictures.size(shape.picture);
    if (!size.isValid() || !fitsPicture(size.width(), size.height()))
        return;
    const std::optional<QImage> cut = cutOut(document, canvases, shape, size.width(), size.height());
    if (!cut || !replacePicture(document, shape, flipBitmap(*cut, horizontal, vertical)))
        return;
    drawShapeOnMainBoard(document, canvases, target);
    notifyMainBoardChanged(canvases);
}
