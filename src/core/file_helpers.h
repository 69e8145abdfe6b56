// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's common open/save dialog, and splitting a path.
#pragma once

#include <QString>

class FileDialogs;

// The filter used when a caller gives none.
inline const QString kPictureFileFilter =
    QStringLiteral("*.BMP|*.bmp|*.GIF|*.gif|*.JPG|*.jpg|*.PNG|*.png|所有图片|*.jpg;*.bmp;*.gif;*.png");

enum class FileDialogKind { open, save };

// One common dialog for the whole program: the file name chosen last is offered again by
// the next call; the default extension is each call's own.
class CommonDialog {
public:
    explicit CommonDialog(FileDialogs& dialogs) : dialogs_(dialogs) {}

    // True when the user confirmed a name: `fileName` then holds
    // the full path. Cancelled: false and `fileName` is left alone.
    bool showFileDialog(FileDialogKind kind, const QString& filter, QString& fileName,
                        const QString& defaultExtension = {}, const QString& title = {});

private:
    FileDialogs& dialogs_;
    QString fileName_;
};

// Splits a full path at its last "/": the file name after it, the folder up to and
// including it. A path without "/" is all file name. Returns the file name.
QString splitPath(const QString& path, QString& fileName, QString& folder);
