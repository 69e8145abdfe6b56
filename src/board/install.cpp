// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/install.h"

#include "core/main_window.h"

void installBoardEditing(MainWindow&)
{
}
