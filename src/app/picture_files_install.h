// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Connects the picture-file commands (插入图片, 添加图片, 保存当前帧, 保存所有帧,
// 文件/保存图片) to the main window's menus. Called once by the created event.
void installPictureFiles(MainWindow& window);
