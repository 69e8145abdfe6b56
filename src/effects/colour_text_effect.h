// SPDX-License-Identifier: GPL-3.0-or-later
// The colour-changing text effect: the whole text at the board's placement point, one
// frame (or lay-over step) per colour of a list.
#pragma once

#include "effects/effect_run.h"

#include <QString>
#include <QStringList>

#include <functional>

class EffectsHost;

// The colour-text dialog's boxes as 添加 reads them.
struct ColourTextRequest {
    QString text;        // 效果文字框
    QString delayMs;     // 编辑框1
    QString fontSize;    // 大小框
    QString fontName;    // 组合框2
    QString placement;   // 组合框1
    QStringList colours; // 列表框1: decimal 0x00BBGGRR colours in the order of time
};

// 添加 of the colour-text dialog: true when its run started (it goes on off the window's
// thread and `ended` is told how it ended); false when it was refused with a message.
bool addColorTextEffect(EffectsHost& host, const ColourTextRequest& request, const EffectEnded& ended = {});
