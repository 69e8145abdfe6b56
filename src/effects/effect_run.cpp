// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_run.h"

#include "board/frame_display.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "effects/effects_host.h"
#include "platform/picture.h"
#include "platform/text_number.h"

#include <QFile>

#include <algorithm>

int selectedFrameRow(EffectsHost& host)
{
    const FrameListView& view = host.frameView();
    const int row = view.currentRow();
    const int rows = std::min(view.rowCount(), host.core().frameStore.count());
    return row >= 0 && row < rows ? row : -1;
}

Placement resolveEffectPlacement(EffectsHost& host, const QString& comboText)
{
    const Placement placement =
        resolvePlacement(comboText, selectedFrameRow(host), host.core().frameStore.count());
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
    if (stepMs > 0 || (stepMs == 0 && placement.mode != PlacementMode::layOver))
        return true;
    host.core().prompts->message(QStringLiteral("请输入大于0的毫秒数"));
    return false;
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

void finishEffectRun(EffectsHost& host)
{
    refreshFrameMarks(host.core().frameStore, host.frameView(), true);
    // The run may have drawn over the selected frame, or put other frames in its row:
    // the board shows that row's frame as it is now.
    showSelectedFrame(host.core(), host.board(), host.frameView());
    host.core().prompts->message(QStringLiteral("添加完毕"), {}, PromptIcon::Information);
}

std::optional<QImage> loadEffectPicture(const QString& path)
{
    // Larger files are no picture the decoder would take.
    constexpr qint64 kMaxPictureFileBytes = qint64(512) * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFileBytes)
        return std::nullopt;
    return decodePicture(file.readAll());
}

QStringList effectFontNames()
{
    return {QStringLiteral("方正姚休"),   QStringLiteral("仿宋_GB2312"), QStringLiteral("黑体"),
            QStringLiteral("华文新魏"),   QStringLiteral("华文行楷"),    QStringLiteral("楷体_GB2312"),
            QStringLiteral("隶书"),       QStringLiteral("宋体")};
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
