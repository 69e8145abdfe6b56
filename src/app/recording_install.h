// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

// Connects the recording panel, capture sources, recording and playback to the main window's controls and menus. Called once by the created event.
void installRecording(MainWindow& window);
