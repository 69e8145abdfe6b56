// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class BoardHost;
class MainWindow;

// Connects the board's tools, mouse handling, shape editing and the frame operations to the main window's controls and menus. Called once by the created event.
// Returns the board host, which the window keeps.
BoardHost& installBoardEditing(MainWindow& window);
