// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_commands.h"

#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"

#include <algorithm>

void deleteSelectedFrames(CoreServices& services, FrameDocument& document, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    FrameStore& store = document.frameStore;
    Prompts& prompts = *services.prompts;
    std::vector<int> rows = view.selectedRows();
    if (rows.empty()) {
        prompts.message(QStringLiteral("请选择要删除的帧"));
        return;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // One pass over the list and the rows, however many are selected: no frame's bytes
    // move, the deleted blocks' space goes back to the disk.
    std::vector<int> frames;
    frames.reserve(rows.size());
    for (const int row : rows)
        frames.push_back(row + 1);
    store.deleteFrames(std::move(frames));
    view.removeRows(rows);
    refreshFrameMarks(store, view, true);
    const int lowest = rows.front();
    if (view.rowCount() - 1 >= lowest)
        view.showFramePicture(lowest + 1);
    view.setStatusText(QStringLiteral("帧数：%1").arg(store.count()));
}

void deleteAllFrames(CoreServices& services, FrameDocument& document, FrameListView& view)
{
    if (framesBusyFor(services))
        return;
    FrameStore& store = document.frameStore;
    Prompts& prompts = *services.prompts;
    if (store.count() == 0)
        return;
    if (!prompts.askYesNo(QStringLiteral("确定删除所有帧吗？")))
        return;
    store.clearFrameStore();
    view.removeAllRows();
    view.clearBoardPicture();
    refreshFrameMarks(store, view, true);
}
