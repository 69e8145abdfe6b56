// SPDX-License-Identifier: GPL-3.0-or-later
// Showing frames on the board: the chosen frame as the bottom shape under the user's
// shapes, or a frame as the board's whole picture.
#pragma once

struct AppState;
class FramePanel;

// Puts frame n under the shapes: the bottom "图片" shape marked as the frame background,
// replacing the one there before.
void setFrameBackgroundShape(AppState& state, int n);
// Shows frame n as the board's picture, without the shapes. Nothing for a frame that
// does not exist.
void showFramePicture(AppState& state, int n);
// The frame list's current row changed: that frame goes under the shapes.
void showSelectedFrame(AppState& state, FramePanel& panel);
