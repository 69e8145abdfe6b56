// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Connects saving animations and the other animation files to the main window's controls and menus. Called once by the created event.
void installExport(MainWindow& window);
