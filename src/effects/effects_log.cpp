// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effects_log.h"

Q_LOGGING_CATEGORY(lcEffects, "tamberly.effects")
