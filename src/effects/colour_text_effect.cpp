// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/colour_text_effect.h"

#include "board/board_state.h"
#include "core/core_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "effects/placement.h"
#include "platform/text_number.h"

bool addColourTextEffect(EffectsHost& host, const ColourTextRequest& request)
{
    CoreGlobals& core = host.core();
    BoardGlobals& board = host.board();
    if (!framesFree(host))
        return false;
    if (request.text.isEmpty()) {
        core.prompts->message(QStringLiteral("输入要添加打字效果的文本"), {}, PromptIcon::Warning);
        return false;
    }
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Canvas colourBoard = makeWorkBoard(board.mainBoard);
    CanvasFont font = colourBoard.font();
    font.size = textToInt(request.fontSize);
    font.name = request.fontName;
    colourBoard.setFont(font);
    const int h = textToInt(request.delayMs);

    const Placement placement = resolveEffectPlacement(host, request.placement);
    if (placement.refused() || !stepTimeUsable(host, placement, h))
        return false;

    FramePlacer placer(core.frameStore, core.frameFormat, placement, colourBoard, h);
    const QPoint at = board.placementPoint;
    for (const QString& item : request.colours) {
        // A number too large for a colour keeps its low 24 bits; text without one is black.
        colourBoard.setTextColour(Colour(quint32(textToInt(item))) & 0xFFFFFFu);
        if (placer.layingOver()) {
            placer.layOverStep([&text, at](Canvas& b) { b.drawText(at.x(), at.y(), text); });
        } else {
            colourBoard.drawText(at.x(), at.y(), text);
            placer.placeNewFrame(colourBoard.toBmp(), h);
        }
    }
    finishEffectRun(host);
    return true;
}
