// SPDX-License-Identifier: GPL-3.0-or-later
// The frame menus' delete commands, over the frame store and the frame panel.
#pragma once

#include <QString>
#include <vector>

class FrameListView;
class FrameStore;
class Prompts;

// 删除帧: deletes the selected frames, from the last selected row to the first.
void deleteSelectedFrames(FrameStore& store, FrameListView& view, Prompts& prompts);
// 全部删除: after a Yes, empties the store, the list and the board's picture.
void deleteAllFrames(FrameStore& store, FrameListView& view, Prompts& prompts);
