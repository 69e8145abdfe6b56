// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_helpers.h"

#include "platform/file_dialog.h"
#include "platform/open_dialogs.h"

bool CommonDialog::showFileDialog(FileDialogKind kind, const QString& filter, QString& fileName,
                                  const QString& defaultExtension, const QString& title)
{
    FileDialogRequest request;
    request.save = kind == FileDialogKind::save;
    request.filter = filter.isEmpty() ? kPictureFileFilter : filter;
    // A call without a default extension sets none: a name typed without one is used as typed.
    request.defaultExtension = defaultExtension;
    request.title = !title.isEmpty() ? title : request.save ? QStringLiteral("保存") : QStringLiteral("打开");
    request.fileName = fileName_;
    // A window that would close itself meanwhile waits for the chooser and the caller.
    const OpenDialogScope open;
    const auto chosen = dialogs_.run(request);
    if (!chosen)
        return false;
    fileName_ = *chosen;
    fileName = *chosen;
    return true;
}

QString splitPath(const QString& path, QString& fileName, QString& folder)
{
    const qsizetype p = path.lastIndexOf(QLatin1Char('/')) + 1; // 1-based position, 0 when none
    fileName = path.right(path.size() - p);
    folder = path.left(p);
    return fileName;
}
