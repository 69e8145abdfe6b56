// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Connects 工具/一键转移至PS to the transfer of the frames to a running image editor.
// Called once by the created event.
void installEditorTransfer(MainWindow& window);
