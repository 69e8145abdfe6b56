// SPDX-License-Identifier: GPL-3.0-or-later
// The frame menus' delete commands, over the frame store and the frame panel.
#pragma once

#include <QString>
#include <vector>

struct CoreServices;
struct FrameDocument;
class FrameListView;

// 删除帧: deletes the selected frames, from the last selected row to the first.
// Like every command that changes the frames, it waits while a long loop runs.
void deleteSelectedFrames(CoreServices& services, FrameDocument& frames, FrameListView& view);
// 全部删除: after a Yes, empties the store, the list and the board's picture.
void deleteAllFrames(CoreServices& services, FrameDocument& frames, FrameListView& view);
