// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/install.h"

#include "core/main_window.h"

void installRecording(MainWindow&)
{
}
