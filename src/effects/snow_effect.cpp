// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/snow_effect.h"

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "platform/point_sets.h"
#include "effects/effect_run.h"
#include "effects/effects_host.h"
#include "effects/effects_log.h"
#include "effects/placement.h"
#include "effects/snow_flakes.h"
#include "platform/text_number.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bounds on what the boxes can ask for: more flakes, wider flakes or farther start
// offsets than these are taken as these.
constexpr int kMaxFlakes = 100000;
constexpr int kMaxFlakeWidth = 4096;
constexpr int kMaxStartOffset = 1000000;

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A range typed as two boxes: clamped, and swapped when given the wrong way round.
std::pair<int, int> orderedRange(int low, int high, int bound)
{
    low = std::clamp(low, -bound, bound);
    high = std::clamp(high, -bound, bound);
    return low <= high ? std::pair(low, high) : std::pair(high, low);
}

} // namespace

SnowPath sampleSnowPath(const QImage& board, int speed)
{
    SnowPath path;
    const QImage image = board.convertToFormat(QImage::Format_RGB32);
    qint64 lastRow = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == 0 && double(y - lastRow) >= double(speed) - 1e-7) {
                path.append(QPoint(x, y));
                lastRow = y;
            }
    }
    normalizePoints(path);
    return path;
}

Snowfall::Snowfall(const SnowPathList& paths, const Settings& settings) : settings_(settings), generator_(settings.seed)
{
    const QSize board = settings.board;
    scaleX_ = board.width() > 0 ? float(kSnowPathBoardSize.width()) / float(board.width()) : 1.0f;
    scaleY_ = board.height() > 0 ? float(kSnowPathBoardSize.height()) / float(board.height()) : 1.0f;
    xRange_ = std::max(board.width() - 10, 0);
    const auto [smallest, largest] = orderedRange(settings.smallestWidth, settings.largestWidth, kMaxFlakeWidth);
    const auto [startMin, startMax] = orderedRange(settings.startMin, settings.startMax, kMaxStartOffset);
    settings_.startMin = startMin;
    settings_.startMax = startMax;

    SnowPathList usable;
    for (const SnowPath& path : paths)
        if (!path.isEmpty())
            usable.append(path);
    if (usable.isEmpty())
        return;
    const int count = std::clamp(settings.count, 0, kMaxFlakes);
    flakes_.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        FlakeRecord flake;
        flake.path = usable[random(1, usable.size()) - 1];
        flake.pointIndex = random(1, flake.path.size());
        flake.xOffset = random(0, xRange_);
        flake.width = random(smallest, largest);
        flake.yOffset = random(startMin, startMax);
        flake.height = clampToInt(qint64(flake.width) * 45 / 40);
        if (flake.width > 0)
            flakes_.push_back(std::move(flake));
    }
}

qint32 Snowfall::random(qint64 low, qint64 high)
{
    return qint32(std::uniform_int_distribution<qint64>(low, high)(generator_));
}

bool Snowfall::moveAndDrawFlakes(Canvas& board, const std::function<bool()>& between)
{
    const std::optional<Colour> transparent =
        settings_.transparent != 0 ? std::optional<Colour>(settings_.transparent) : std::nullopt;
    for (FlakeRecord& flake : flakes_) {
        if (flake.path.isEmpty())
            continue;
        const QPoint p = flake.path[flake.pointIndex - 1];
        const qint64 x = qint64(std::trunc(double(float(p.x()) / scaleX_) + flake.xOffset));
        const qint64 y = qint64(std::trunc(double(float(p.y()) / scaleY_) + flake.yOffset));
        board.drawPicture(settings_.picture, clampToInt(x), clampToInt(y), flake.width, flake.height, transparent);
        if (++flake.pointIndex > flake.path.size())
            flake.pointIndex = 1;
        if (y > settings_.board.height()) {
            flake.pointIndex = 1;
            flake.xOffset = random(0, xRange_);
            flake.yOffset = random(settings_.startMin, settings_.startMax);
        }
        if (between && !between())
            return false;
    }
    return true;
}

Colour flakeTransparentColor(const QString& text, const QImage& picture)
{
    if (text == QStringLiteral("自动获取")) {
        // The flake as the white drawing board shows it at (0, 0).
        Canvas probe(1, 1);
        probe.drawPicture(picture, 0, 0, picture.width(), picture.height());
        return probe.pixel(0, 0);
    }
    if (text == QStringLiteral("无"))
        return 0;
    return Colour(textToInt(text));
}

bool addSnowEffect(EffectsHost& host, const SnowRequest& request, const std::function<void()>& starting,
                   const EffectEnded& ended)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    WorkBoards& canvases = host.canvases();
    if (!framesFree(host))
        return false;
    const SnowPathList& paths = host.effectsState().snowPaths;
    if (paths.isEmpty()) {
        services.prompts->message(QStringLiteral("请先在左画板上绘制雪花下落的路线"));
        return false;
    }
    if (starting)
        starting();

    const int h = textToInt(request.delayMs);
    // 主画板 as it is now (its picture shared until one of them changes): the snow board is
    // made from it on the run's worker, a large board's copy too.
    const Canvas main = canvases.mainBoard;

    const bool builtIn = request.flakeType >= 0 && request.flakeType <= 2;
    if (!builtIn && request.customFlakePath.isEmpty()) {
        services.prompts->message(QStringLiteral("请选择自定义的雪花图片"));
        return false;
    }

    Snowfall::Settings settings;
    settings.count = textToInt(request.flakeCount);
    settings.smallestWidth = textToInt(request.smallestWidth);
    settings.largestWidth = textToInt(request.largestWidth);
    settings.startMin = textToInt(request.startMin);
    settings.startMax = textToInt(request.startMax);
    settings.board = canvases.mainBoard.size();
    settings.seed = request.seed.value_or(quint32(QDateTime::currentMSecsSinceEpoch()));

    const Placement placement = resolveEffectPlacement(host, request.placement);
    if (placement.refused() || !stepTimeUsable(host, placement, request.delayMs))
        return false;
    const int frames = textToInt(request.frames);
    const qint64 frameBytes = boardFrameBytes(main.width(), main.height());
    const EffectPlan plan = placement.mode == PlacementMode::layOver
                                ? planLayOver(frameDoc.frameStore, placement, frames, h, true, frameBytes,
                                              kMaxEffectFrames, frameDoc.frameFormat)
                                : planNewFrames(frames, frameBytes);
    if (!effectPlanAllowed(host, plan))
        return false;

    // The run, the flake picture's load included, works on the job's worker with what is
    // taken here. 进度条1 counts every flake drawn and every frame written, so a frame of
    // many large flakes moves it too.
    FrameStore& store = frameDoc.frameStore;
    const int frameFormat = pictureFormatNumber(frameDoc.frameFormat);
    const qint64 framesWritten = plan.framesAdded + plan.framesDrawn;
    const qint64 flakesAsked = std::clamp(settings.count, 0, kMaxFlakes);
    const auto work = [&store, frameFormat, placement, h, frames, framesWritten, settings, paths, main, builtIn,
                       flakeType = request.flakeType, customPath = request.customFlakePath,
                       background = request.background, transparency = request.transparency](EffectRun& run) mutable {
        Canvas snowBoard = makeWorkBoard(main);
        snowBoard.setBackgroundColour(background);
        snowBoard.copyAll(main);
        if (builtIn) {
            settings.picture = builtinFlakePicture(flakeType);
        } else if (QString refusal;
                   std::optional<QImage> loaded = loadEffectPicture(customPath, run.stopToken(), {}, &refusal)) {
            settings.picture = std::move(*loaded);
        } else {
            if (!run.stopRequested())
                run.fail(refusal);
            return;
        }
        settings.transparent = flakeTransparentColor(transparency, settings.picture);
        Snowfall snowfall(paths, settings);
        run.setMaximum(framesWritten * (qint64(snowfall.flakes().size()) + 1));

        FramePlacer placer(store, frameFormat, placement, snowBoard, h, true, &run);
        placer.setFrameHook([&run] {
            run.advance();
            return true;
        });
        const std::function<bool()> between = [&run] {
            run.advance();
            return !run.stopping();
        };
        const StepContent snow = [&snowfall, &between](Canvas& b) { snowfall.moveAndDrawFlakes(b, between); };
        for (int i = 0; i < frames && !placer.stopped(); ++i) {
            if (placer.layingOver()) {
                placer.layOverStep(snow);
            } else {
                snowBoard.copyAll(main);
                if (!snowfall.moveAndDrawFlakes(snowBoard, between))
                    return; // stopped within the frame: it is not kept
                placer.placeNewFrame(encodeBmp(snowBoard.image()), h);
            }
        }
    };
    return startEffectRun(host, framesWritten * (flakesAsked + 1), work, ended);
}
