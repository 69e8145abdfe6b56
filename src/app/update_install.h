// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class MainWindow;
class UpdateCheck;

// The created event's last step: the update host over the main window and the update
// check, which starts at once. The check lives as long as the window.
UpdateCheck& installUpdate(MainWindow& window, const QString& programFolder);
