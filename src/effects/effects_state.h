// SPDX-License-Identifier: GPL-3.0-or-later
// What the effects keep from one opening of their windows to the next, for as long as
// their host lasts (the whole run of the program).
#pragma once

#include "effects/snow_effect.h"

struct EffectsState {
    // The snow paths kept so far: kept paths are only ever added to, and paths kept in
    // earlier openings of the snow window stay in use.
    SnowPathList snowPaths;
};
