// SPDX-License-Identifier: GPL-3.0-or-later
// 旋转, 水平翻转 and 垂直翻转: turning or mirroring a picture shape, the selected one
// or else the frame background.
#pragma once

#include "board/board_state.h"

class Prompts;

// Asks the angle, turns the target's picture (cut to its rect) on the board's background
// colour and re-centres the rect on the turned picture's natural size.
void rotatePicture(BoardState& board, Prompts& prompts);
// Mirrors the target's whole picture; the rect stays. Only the target is drawn again.
void flipPicture(BoardDocument& document, WorkBoards& canvases, Prompts& prompts, bool horizontal, bool vertical);
