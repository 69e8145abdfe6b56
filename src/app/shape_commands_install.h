// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BoardTextBox;
class MainWindow;

// Connects the menu and pop-up items that edit whole shapes: the shape clipboard, delete,
// undo, layers, the system clipboard, 清空画板, rotate and flip, and 导入图片.
void installShapeCommands(MainWindow& window, BoardTextBox& textBox);
