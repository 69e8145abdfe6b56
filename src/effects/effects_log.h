// SPDX-License-Identifier: GPL-3.0-or-later
// The effects' logging category, "tamberly.effects".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEffects)
