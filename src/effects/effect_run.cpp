// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_run.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "effects/effect_picture_size.h"
#include "effects/effects_host.h"
#include "platform/text_number.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <limits>

int selectedFrameRow(EffectsHost& host)
{
    const FrameListView& view = host.frameView();
    const int row = view.currentRow();
    const int rows = std::min(view.rowCount(), host.core().frameStore.count());
    return row >= 0 && row < rows ? row : -1;
}

Placement resolveEffectPlacement(EffectsHost& host, const QString& comboText)
{
    const Placement placement = resolvePlacement(comboText, selectedFrameRow(host), host.core().frameStore.count());
    if (placement.refused())
        host.core().prompts->message(placement.refusal);
    return placement;
}

bool framesFree(EffectsHost& host)
{
    if (!host.framesBusy() && !host.core().longLoopRunning)
        return true;
    host.core().prompts->message(QStringLiteral("录制、播放或保存时不能添加效果帧"));
    return false;
}

bool stepTimeUsable(EffectsHost& host, const Placement& placement, int stepMs)
{
    if (stepMs > kMaxEffectStepMs) {
        host.core().prompts->message(
            QStringLiteral("每帧 %1 毫秒超过了最长的 %2 毫秒，没有添加。").arg(stepMs).arg(kMaxEffectStepMs));
        return false;
    }
    if (stepMs > 0 || (stepMs == 0 && placement.mode != PlacementMode::layOver))
        return true;
    host.core().prompts->message(QStringLiteral("请输入大于0的毫秒数"));
    return false;
}

namespace {

// Megabytes for a message, rounded up.
qint64 megabytes(qint64 bytes)
{
    return (std::max<qint64>(bytes, 0) + (1 << 20) - 1) >> 20;
}

} // namespace

QString effectPlanRefusal(const EffectPlan& plan, std::optional<qint64> freeBytes)
{
    if (plan.framesAdded > kMaxEffectFrames)
        return plan.countCut
                   ? QStringLiteral("这次要添加的帧超过了一次最多可添加的 %1 帧，没有添加。").arg(kMaxEffectFrames)
                   : QStringLiteral("这次要添加 %1 帧，超过了一次最多可添加的 %2 帧，没有添加。")
                         .arg(plan.framesAdded)
                         .arg(kMaxEffectFrames);
    if (plan.bytes > kMaxEffectBytes)
        return QStringLiteral("这次要添加约 %1 MB 的帧数据，超过了一次最多可添加的 %2 MB，没有添加。")
            .arg(megabytes(plan.bytes))
            .arg(megabytes(kMaxEffectBytes));
    if (freeBytes && plan.bytes > *freeBytes)
        return QStringLiteral("这次要添加约 %1 MB 的帧数据，帧文件所在的磁盘只剩 %2 MB 可用，没有添加。")
            .arg(megabytes(plan.bytes))
            .arg(std::max<qint64>(*freeBytes, 0) >> 20);
    return {};
}

bool effectPlanAllowed(EffectsHost& host, const EffectPlan& plan)
{
    const QString store = host.core().frameStore.path();
    std::optional<qint64> freeBytes;
    if (!store.isEmpty()) {
        const QStorageInfo disk(QFileInfo(store).absolutePath());
        if (disk.isValid())
            freeBytes = disk.bytesAvailable();
    }
    const QString refusal = effectPlanRefusal(plan, freeBytes);
    if (refusal.isEmpty())
        return true;
    host.core().prompts->message(refusal);
    return false;
}

namespace {

// The window's events get through at least this often while a run goes.
constexpr qint64 kEventsEveryMs = 15;

} // namespace

EffectRun::EffectRun(EffectsHost& host, qint64 frames, EffectStop stop)
    : host_(host), busy_(host.core().longLoopRunning), total_(std::max<qint64>(frames, 1)), stop_(std::move(stop))
{
    host_.setProgress(0, int(std::min<qint64>(total_, std::numeric_limits<int>::max())));
}

EffectRun::~EffectRun()
{
    // Back to empty; a maximum of 0 would show the bar as busy.
    host_.setProgress(0, int(std::min<qint64>(total_, std::numeric_limits<int>::max())));
}

bool EffectRun::frameWritten()
{
    ++done_;
    host_.setProgress(int(std::min(done_, total_)), int(std::min<qint64>(total_, std::numeric_limits<int>::max())));
    return keepGoing();
}

bool EffectRun::keepGoing()
{
    if (stopped_)
        return false;
    // The first frame lets the events through at once, later ones every few milliseconds.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs)
        return true;
    sinceEvents_.start();
    if (!host_.letEventsThrough() || (stop_ && stop_()))
        stopped_ = true;
    return !stopped_;
}

Canvas makeWorkBoard(const Canvas& board)
{
    Canvas copy = board;
    copy.clearBackgroundPicture();
    return copy;
}

bool textEffectAllowed(EffectsHost& host, const QString& text)
{
    if (!framesFree(host))
        return false;
    if (!text.isEmpty())
        return true;
    host.core().prompts->message(QStringLiteral("输入要添加打字效果的文本"), {}, PromptIcon::Warning);
    return false;
}

Canvas makeTextBoard(const Canvas& board, const QString& fontSize, const QString& fontName)
{
    Canvas copy = makeWorkBoard(board);
    CanvasFont font = copy.font();
    font.size = textToInt(fontSize);
    font.name = fontName;
    copy.setFont(font);
    return copy;
}

void finishEffectRun(EffectsHost& host, bool stopped)
{
    refreshFrameMarks(host.core().frameStore, host.frameView(), true);
    // The run may have drawn over the selected frame, or put other frames in its row:
    // the board shows that row's frame as it is now.
    showSelectedFrame(host.core(), host.board().document, host.board().canvases, host.frameView());
    if (!stopped)
        host.core().prompts->message(QStringLiteral("添加完毕"), {}, PromptIcon::Information);
}

std::optional<QImage> loadEffectPicture(const QString& path, QString* refusal)
{
    const QString name = QFileInfo(path).fileName();
    const auto refused = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("无法读取图片：") + name);
    const qint64 fileBytes = file.size();
    const QByteArray bytes = fileBytes <= kMaxEffectPictureFileBytes ? file.readAll() : QByteArray();
    if (const QString tooLarge = pictureTooLargeMessage(name, fileBytes, announcedPictureSize(bytes));
        !tooLarge.isEmpty())
        return refused(tooLarge);
    if (std::optional<QImage> picture = decodePicture(bytes))
        return picture;
    return refused(QStringLiteral("无法读取图片：") + name);
}

QStringList effectFontNames()
{
    return {QStringLiteral("方正姚休"), QStringLiteral("仿宋_GB2312"), QStringLiteral("黑体"),
            QStringLiteral("华文新魏"), QStringLiteral("华文行楷"),    QStringLiteral("楷体_GB2312"),
            QStringLiteral("隶书"),     QStringLiteral("宋体")};
}

namespace {

QSize letterCell(int size)
{
    Canvas probe;
    CanvasFont font;
    font.name = QStringLiteral("宋体");
    font.size = size;
    probe.setFont(font);
    return probe.textExtent(QStringLiteral("a"));
}

} // namespace

int measureLetterWidth(int size)
{
    return letterCell(size).width();
}

int measureLetterHeight(int size)
{
    return letterCell(size).height();
}
