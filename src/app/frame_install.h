// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Connects the menu 帧操作 (and the frame list's pop-up, which repeats it) and the frame
// panel's delay boxes and 修改当前帧 button to the frame commands. Called once by the
// created event.
void installFrameOperations(MainWindow& window);
