// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Registers the hotkeys with their captions, starts the keyboard watch and connects
// 工具/设置. Called once by the created event; the window's end stops the hotkeys.
void installHotkeys(MainWindow& window);
