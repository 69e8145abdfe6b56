// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_install.h"

#include "app/main_window.h"
#include "export/save_animation_dialog.h"

void installExport(MainWindow& window)
{
    window.menus().setHandler(QStringLiteral("openSaveAnimationDialog"),
                              [&window] { openSaveAnimationDialog(window.exportHost()); });
}
