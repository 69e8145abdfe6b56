// SPDX-License-Identifier: GPL-3.0-or-later
// The typing effect: a text revealed one character per frame (or per lay-over step), as
// if typed, with its top-left corner at the board's placement point.
#pragma once

#include "effects/effect_run.h"
#include "platform/canvas.h"

#include <QString>

#include <functional>

class EffectsHost;

// The typing dialog's boxes as 添加 reads them.
struct TypingRequest {
    QString text;                   // 效果文字框
    QString speedMs;                // 编辑框1: the delay of each frame, the step time
    QString letterSpacing;          // 字距框
    QString lineSpacing;            // 行距框
    Colour colour = 0;              // 颜色选择器1
    QString fontSize;               // 大小框
    QString fontName;               // 组合框2
    QString placement;              // 组合框1
    bool textOnLaterFrames = false; // 选择框1: the frames after the last step get the whole text
};

// 添加 of the typing dialog: true when its run started (it goes on off the window's
// thread and `ended` is told how it ended); false when it was refused with a message.
bool addTypingEffect(EffectsHost& host, const TypingRequest& request, const EffectEnded& ended = {});

// The lines of an edit box's text, broken at "\r\n" or "\n".
QStringList effectTextLines(const QString& text);
// The characters of a line with their GBK byte counts (a two-byte character counts 2).
std::vector<std::pair<QString, int>> gbkCharacters(const QString& line);
