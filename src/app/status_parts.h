// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class MainWindow;

// Parts 0, 1 and 2 of the main window's status bar 状态条1 (labels named
// "状态条1_0" … "状态条1_2", made on first use).
void setStatusPart(MainWindow& window, int part, const QString& text);
QString statusPartText(MainWindow& window, int part);
