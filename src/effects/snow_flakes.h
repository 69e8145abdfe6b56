// SPDX-License-Identifier: GPL-3.0-or-later
// The three built-in snowflake pictures of the snow effect, drawn here: white flakes on
// a plain background colour that the effect keys out.
#pragma once

#include <QImage>

// Type 0 ("类型1"): 40 × 45, a six-armed flake with branched arms on 0xECECEC.
// Type 1 ("类型2"): 40 × 37, six arms round a solid circular centre on 0xEEEEF9.
// Type 2 ("类型3"): 30 × 35, a smaller six-pointed flake with a circular centre on
// 0xEEEEF9. Any other type: a null picture.
QImage builtinFlakePicture(int type);
