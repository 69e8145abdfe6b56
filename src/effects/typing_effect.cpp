// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/typing_effect.h"

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "effects/placement.h"
#include "platform/gbk.h"
#include "platform/text_number.h"

#include <algorithm>
#include <limits>

namespace {

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QStringList effectTextLines(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return plain.split(QLatin1Char('\n'));
}

std::vector<std::pair<QString, int>> gbkCharacters(const QString& line)
{
    std::vector<std::pair<QString, int>> out;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype units =
            line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = line.mid(i, units);
        out.emplace_back(character, int(gbkLength(character)));
        i += units;
    }
    return out;
}

bool addTypingEffect(EffectsHost& host, const TypingRequest& request, const EffectEnded& ended)
{
    FrameDocument& frameDoc = host.frames();
    WorkBoards& canvases = host.canvases();
    BoardDocument& boardDoc = host.boardDocument();
    if (!textEffectAllowed(host, request.text))
        return false;
    Canvas typingBoard = makeTextBoard(canvases.mainBoard, request.fontSize, request.fontName);
    typingBoard.setTextColour(request.colour);
    const int fontSize = typingBoard.font().size;

    const qint64 xStep = qint64(measureLetterWidth(fontSize)) + textToInt(request.letterSpacing) - 1;
    const qint64 yStep = qint64(measureLetterHeight(fontSize)) + textToInt(request.lineSpacing) - 4;
    const int h = textToInt(request.speedMs);
    const QPoint start = boardDoc.placementPoint;

    const Placement placement = resolveEffectPlacement(host, request.placement);
    if (placement.refused() || !stepTimeUsable(host, placement, request.speedMs))
        return false;

    // One frame (or lay-over step) per character.
    const QStringList lines = effectTextLines(request.text);
    qint64 steps = 0;
    for (const QString& line : lines)
        steps += qint64(gbkCharacters(line).size());
    const qint64 frameBytes = boardFrameBytes(typingBoard.width(), typingBoard.height());
    EffectPlan plan = planNewFrames(steps, frameBytes);
    if (placement.mode == PlacementMode::layOver) {
        LayOverCount counted(frameDoc.frameStore, frameBytes, kMaxEffectFrames, frameDoc.frameFormat);
        LayOverState state;
        state.targetFrame = placement.targetFrame;
        state.stepMs = h;
        for (qint64 k = 0; k < steps && !counted.stopping(); ++k)
            layOverWalk(state, counted);
        if (request.textOnLaterFrames)
            counted.drawLater(state.lastEffectFrame + 1);
        plan = counted.plan();
    }
    if (!effectPlanAllowed(host, plan))
        return false;

    // The run works on the job's worker with what is taken here.
    FrameStore& store = frameDoc.frameStore;
    const int frameFormat = pictureFormatNumber(frameDoc.frameFormat);
    const bool textOnLaterFrames = request.textOnLaterFrames;
    const auto work = [&store, frameFormat, placement, typingBoard, h, start, lines, xStep, yStep,
                       textOnLaterFrames](EffectRun& run) mutable {
        FramePlacer placer(store, frameFormat, placement, typingBoard, h, false, &run);
        placer.setFrameHook([&run] {
            run.advance();
            return true;
        });
        QString typedText;
        const StepContent drawTyped = [&typedText, start](Canvas& b) { b.drawText(start.x(), start.y(), typedText); };
        qint64 y = start.y();
        for (const QString& line : lines) {
            qint64 x = start.x();
            for (const auto& [character, bytes] : gbkCharacters(line)) {
                if (placer.stopped())
                    return;
                if (placer.layingOver()) {
                    typedText += character;
                    placer.layOverStep(drawTyped);
                } else {
                    typingBoard.drawText(clampToInt(x), clampToInt(y), character);
                    placer.placeNewFrame(encodeBmp(typingBoard.image()), h);
                }
                x = clampToInt(x + bytes * xStep);
            }
            y = clampToInt(y + yStep);
            typedText += QLatin1Char('\n');
        }
        if (textOnLaterFrames && placer.layingOver())
            for (int n = placer.lastEffectFrame() + 1; n <= store.count() && !placer.stopped(); ++n)
                placer.overlayFrame(n, drawTyped);
    };
    return startEffectRun(host, plan.framesAdded + plan.framesDrawn, work, ended);
}
