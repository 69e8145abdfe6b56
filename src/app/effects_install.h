// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Connects the effect dialogs to the main window's menus. Called once by the created event.
void installEffects(MainWindow& window);
