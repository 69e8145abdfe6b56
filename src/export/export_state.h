// SPDX-License-Identifier: GPL-3.0-or-later
// What the animation-file subsystem keeps while the program runs.
#pragma once

#include <QString>

struct ExportState {
    // program folder + "/lsml": the AVI and SWF writers' temporary folder.
    QString exportFolder;
};
