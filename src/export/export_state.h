// SPDX-License-Identifier: GPL-3.0-or-later
// What the animation-file subsystem keeps while the program runs.
#pragma once

struct ExportGlobals {
};
