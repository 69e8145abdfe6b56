// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class MainWindow;

// Parts 0, 1 and 2 of the main window's status bar 状态条1 (labels named
// "状态条1_0" … "状态条1_2", made on first use).
void setStatusPart(MainWindow& window, int part, const QString& text);
QString statusPartText(MainWindow& window, int part);

// After a change of the frame list: parts 1 and 2 show the frames' count and size as a
// recording shows them ("帧数：", "大小：…Mb"), and a recording's time in part 0 goes, as
// it is no longer the time of these frames. Nothing while a recording runs: it shows its
// own.
void showFrameFigures(MainWindow& window);
