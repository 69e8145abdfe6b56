// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class EffectsHost;
class MainWindow;

// Connects the effect dialogs to the main window's menus. Called once by the created event.
void installEffects(MainWindow& window);
// The effects' host over the window, made by installEffects (the window owns it).
EffectsHost* effectsHost(MainWindow& window);
