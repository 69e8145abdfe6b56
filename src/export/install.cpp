// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/install.h"

#include "core/main_window.h"

void installExport(MainWindow&)
{
}
