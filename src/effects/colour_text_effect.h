// SPDX-License-Identifier: GPL-3.0-or-later
// The colour-changing text effect: the whole text at the board's placement point, one
// frame (or lay-over step) per colour of a list.
#pragma once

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

// 添加 of the colour-text dialog. True when the run ended with "添加完毕" or was stopped by
// `stop` (the frames made until then stay); false when it was refused with a message.
bool addColorTextEffect(EffectsHost& host, const ColourTextRequest& request, const std::function<bool()>& stop = {});
