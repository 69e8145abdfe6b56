// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_table.h"

#include "effects/colour_text_effect_dialog.h"
#include "effects/picture_motion_effect_dialog.h"
#include "effects/snow_effect_dialog.h"
#include "effects/typing_effect_dialog.h"

namespace {

// operation, menu caption, pop-up caption, opener
const EffectEntry kEffects[] = {
    {"openSnowEffectDialog", "雪花效果", "", [](EffectsHost& host) { openSnowEffectDialog(host); }},
    {"openPictureMotionEffectDialog", "动态显示图片", "添加动态显示图片效果",
     [](EffectsHost& host) { openPictureMotionEffectDialog(host); }},
    {"openTypingEffectDialog", "打字效果", "添加打字效果", [](EffectsHost& host) { openTypingEffectDialog(host); }},
    {"openColorTextEffectDialog", "变色文字", "添加变色文字",
     [](EffectsHost& host) { openColorTextEffectDialog(host); }},
};

} // namespace

std::span<const EffectEntry> effectTable()
{
    return kEffects;
}
