// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/branch_steps.h"

#include "export/export_state.h"

#include "core/core_state.h"
#include "export/export_host.h"
#include "export/save_animation.h"
#include "platform/log.h"
#include "platform/write_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool askOutputFile(ExportHost& host, const QString& filter, const QString& defaultExtension, QString& path)
{
    return host.services().commonDialog->showFileDialog(FileDialogKind::save, filter, path, defaultExtension,
                                                        QStringLiteral("保存"));
}

QString chooseBranchSound(ExportHost& host, const SaveAnimationRequest& request, const QString& filter)
{
    // A recorded sound would lie in the program's own export folder, never in a shared
    // temporary folder where another user could put a file of that name.
    return chooseSound(host.services(), request.newSound, host.recordSound(), filter, host.exporting().exportFolder);
}

bool readBranchSound(const QString& soundPath, const std::function<bool(const QByteArray&)>& use, SaveFailure& failure)
{
    if (soundPath.isEmpty())
        return true;
    QFile soundFile(soundPath);
    if (soundFile.open(QIODevice::ReadOnly) && use(soundFile.readAll()))
        return true;
    failure.reason = QStringLiteral("sound file cannot be used: %1 %2").arg(soundPath, soundFile.errorString());
    failure.message = QStringLiteral("无法使用声音文件：%1").arg(QFileInfo(soundPath).fileName());
    return false;
}

QString saveFailedText(const QString& reason)
{
    const QString why = writeFailureReason(reason);
    return why.isEmpty() ? QStringLiteral("保存失败") : QStringLiteral("保存失败：%1").arg(why);
}

void refuseFrameRate(ExportHost& host)
{
    host.services().prompts->message(QStringLiteral("帧率必须是大于0的数字"), QString(), PromptIcon::Warning);
}

void reportWrite(CoreServices& services, AnimationFormat format, const JobResult& result, const QString& message)
{
    switch (result.outcome) {
    case JobOutcome::stopped:
        return; // stopped by the user or the program's end: nothing to tell
    case JobOutcome::done:
        reportSaveSuccess(services);
        return;
    case JobOutcome::failed:
        break;
    }
    qCWarning(lcExport) << "save failed:" << result.reason;
    if (!message.isEmpty()) {
        services.prompts->message(message, QString(), PromptIcon::Warning);
        return;
    }
    const AnimationFormatEntry& entry = animationFormatEntry(format);
    const QString title = entry.failedTitle ? QString::fromUtf8(entry.failedTitle) : QString();
    services.prompts->message(saveFailedText(result.reason), title, entry.failedIcon);
}
