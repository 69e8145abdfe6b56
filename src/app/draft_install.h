// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class AnimationFileHost;
class MainWindow;

// Connects 打开草稿, 保存草稿, 打开GIF动画 and 分解GIF动画 to the main window. Called once
// by the created event; returns the host those items use (owned by the window).
AnimationFileHost& installAnimationFiles(MainWindow& window);
