// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/branch_steps.h"

#include "export/export_state.h"

#include "core/core_state.h"
#include "export/export_host.h"
#include "export/save_animation.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool askOutputFile(ExportHost& host, const QString& filter, const QString& defaultExtension, QString& path)
{
    return host.core().commonDialog->showFileDialog(FileDialogKind::save, filter, path, defaultExtension,
                                                    QStringLiteral("保存"));
}

bool readBranchSound(ExportHost& host, const SaveAnimationRequest& request, const QString& filter,
                     const std::function<bool(const QByteArray&)>& use)
{
    // A recorded sound would lie in the program's own export folder, never in a shared
    // temporary folder where another user could put a file of that name.
    const QString soundPath =
        chooseSound(host.core(), request.newSound, host.recordSound(), filter, host.exporting().exportFolder);
    if (soundPath.isEmpty())
        return true;
    QFile soundFile(soundPath);
    if (soundFile.open(QIODevice::ReadOnly) && use(soundFile.readAll()))
        return true;
    qCWarning(lcExport) << "sound file cannot be used:" << soundPath << soundFile.errorString();
    host.core().prompts->message(QStringLiteral("无法使用声音文件：%1").arg(QFileInfo(soundPath).fileName()), QString(),
                                 PromptIcon::Warning);
    return false;
}

void refuseFrameRate(ExportHost& host)
{
    host.core().prompts->message(QStringLiteral("帧率必须是大于0的数字"), QString(), PromptIcon::Warning);
}

WriteHooks windowWriteHooks(ExportHost& host, std::function<void(int)> progress)
{
    WriteHooks hooks;
    hooks.letEventsThrough = [&host] { host.letEventsThrough(); };
    hooks.stopRequested = [&host] { return host.closing(); };
    hooks.progress = std::move(progress);
    return hooks;
}

void reportWrite(ExportHost& host, AnimationFormat format, WriteResult result, const QString& errorText)
{
    if (result == WriteResult::stopped)
        return; // the program is ending
    if (result == WriteResult::saved) {
        reportSaveSuccess(host.core());
    } else {
        const AnimationFormatEntry& entry = animationFormatEntry(format);
        qCWarning(lcExport) << "save failed:" << errorText;
        const QString title = entry.failedTitle ? QString::fromUtf8(entry.failedTitle) : QString();
        host.core().prompts->message(QStringLiteral("保存失败"), title, entry.failedIcon);
    }
    host.setProgress(0);
}
