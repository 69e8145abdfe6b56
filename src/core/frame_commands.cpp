// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_commands.h"

#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"

#include <algorithm>

void deleteSelectedFrames(CoreGlobals& core, FrameListView& view)
{
    if (core.longLoopRunning)
        return;
    FrameStore& store = core.frameStore;
    Prompts& prompts = *core.prompts;
    std::vector<int> rows = view.selectedRows();
    if (rows.empty()) {
        prompts.message(QStringLiteral("请选择要删除的帧"));
        return;
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        store.deleteFrame(row + 1);
        view.removeRow(row);
    }
    refreshFrameMarks(store, view, true);
    const int lowest = rows.back();
    if (view.rowCount() - 1 >= lowest)
        view.showFramePicture(lowest + 1);
    view.setStatusText(QStringLiteral("帧数：%1").arg(store.count()));
}

void deleteAllFrames(CoreGlobals& core, FrameListView& view)
{
    if (core.longLoopRunning)
        return;
    FrameStore& store = core.frameStore;
    Prompts& prompts = *core.prompts;
    if (store.count() == 0)
        return;
    if (!prompts.askYesNo(QStringLiteral("确定删除所有帧吗？")))
        return;
    store.clearFrameStore();
    view.removeAllRows();
    view.clearBoardPicture();
}
