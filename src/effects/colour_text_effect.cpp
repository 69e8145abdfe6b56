// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/colour_text_effect.h"

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "effects/placement.h"
#include "platform/text_number.h"

bool addColorTextEffect(EffectsHost& host, const ColourTextRequest& request, const EffectEnded& ended)
{
    FrameDocument& frameDoc = host.frames();
    WorkBoards& canvases = host.canvases();
    BoardDocument& boardDoc = host.boardDocument();
    if (!textEffectAllowed(host, request.text))
        return false;
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Canvas colorTextBoard = makeTextBoard(canvases.mainBoard, request.fontSize, request.fontName);
    const int h = textToInt(request.delayMs);

    const Placement placement = resolveEffectPlacement(host, request.placement);
    if (placement.refused() || !stepTimeUsable(host, placement, request.delayMs))
        return false;

    // One frame (or lay-over step) per colour.
    const qint64 frameBytes = boardFrameBytes(colorTextBoard.width(), colorTextBoard.height());
    const EffectPlan plan = placement.mode == PlacementMode::layOver
                                ? planLayOver(frameDoc.frameStore, placement, request.colours.size(), h, false,
                                              frameBytes, kMaxEffectFrames, frameDoc.frameFormat)
                                : planNewFrames(request.colours.size(), frameBytes);
    if (!effectPlanAllowed(host, plan))
        return false;

    // The run works on the job's worker with what is taken here.
    FrameStore& store = frameDoc.frameStore;
    const int frameFormat = pictureFormatNumber(frameDoc.frameFormat);
    const QPoint at = boardDoc.placementPoint;
    const auto work = [&store, frameFormat, placement, colorTextBoard, h, text, at,
                       colours = request.colours](EffectRun& run) mutable {
        FramePlacer placer(store, frameFormat, placement, colorTextBoard, h, false, &run);
        placer.setFrameHook([&run] {
            run.advance();
            return true;
        });
        for (const QString& item : colours) {
            if (placer.stopped())
                return;
            // A number too large for a colour keeps its low 24 bits; text without one is black.
            colorTextBoard.setTextColour(Colour(quint32(textToInt(item))) & 0xFFFFFFu);
            if (placer.layingOver()) {
                placer.layOverStep([&text, at](Canvas& b) { b.drawText(at.x(), at.y(), text); });
            } else {
                colorTextBoard.drawText(at.x(), at.y(), text);
                placer.placeNewFrame(encodeBmp(colorTextBoard.image()), h);
            }
        }
    };
    return startEffectRun(host, plan.framesAdded + plan.framesDrawn, work, ended);
}
