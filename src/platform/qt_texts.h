// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's own dialogs (file dialog, message box buttons) speak Chinese like the rest of the
// program. Returns false when Qt's Chinese texts are not installed (they stay English).
bool installChineseQtTexts();
