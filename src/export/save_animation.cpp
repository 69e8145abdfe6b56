// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/save_animation.h"

#include "core/core_state.h"
#include "export/export_host.h"
#include "export/export_state.h"
#include "export/avi_writer.h"
#include "export/exe_writer.h"
#include "export/gif_export.h"
#include "export/swf_writer.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace {

constexpr OptionSwitch off = OptionSwitch::off, on = OptionSwitch::on, kept = OptionSwitch::kept;

// AVI keeps 保存格式框 as the previous format left it. GIF tells of a failed write
// in a plain box of its own title.
constexpr AnimationFormatEntry kAnimationFormats[] = {
    // format              caption    control       left  gif  frame format  frame rate  new sound  writer   failed: title, icon
    {AnimationFormat::gif, "GIF格式", "单选框_GIF", 8, on, on, off, off, saveGif, "提示信息", PromptIcon::None},
    {AnimationFormat::swf, "SWF格式", "单选框_SWF", 84, off, off, on, on, saveSwf, nullptr, PromptIcon::Warning},
    {AnimationFormat::avi, "AVI格式", "单选框_avi", 160, off, kept, off, on, saveAvi, nullptr, PromptIcon::Warning},
    {AnimationFormat::exe, "EXE格式", "单选框_exe", 237, off, on, off, on, saveExe, nullptr, PromptIcon::Warning},
};
static_assert([] {
    for (size_t i = 0; i < std::size(kAnimationFormats); ++i)
        if (size_t(kAnimationFormats[i].format) != i)
            return false;
    return true;
}());

} // namespace

std::span<const AnimationFormatEntry> animationFormats()
{
    return kAnimationFormats;
}

const AnimationFormatEntry& animationFormatEntry(AnimationFormat format)
{
    return kAnimationFormats[size_t(format)];
}

void reportSaveSuccess(CoreGlobals& core)
{
    core.prompts->message(QStringLiteral("保存成功"), QStringLiteral("提示："), PromptIcon::Information);
}

QString exportFolderIn(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("lsml"));
}

QString chooseSound(CoreGlobals& core, bool newSound, bool recordSound, const QString& filter,
                    const QString& tempFolder)
{
    if (newSound) {
        QString sound;
        if (core.commonDialog->showFileDialog(FileDialogKind::open, filter, sound, QString(),
                                              QStringLiteral("选择声音文件")))
            return sound;
        return {};
    }
    const QString recorded = QDir(tempFolder).filePath(QStringLiteral("录制文件.wav"));
    if (recordSound && QFileInfo(recorded).isFile())
        return recorded;
    return {};
}

void saveAnimation(ExportHost& host, const SaveAnimationRequest& request)
{
    CoreGlobals& core = host.core();
    ExportGlobals& exporting = host.exporting();
    if (exporting.savingAnimation)
        return; // a second press while a save lets events through
    const FlagGuard saving(exporting.savingAnimation);

    host.stopRecording();
    if (core.frameStore.count() == 0) {
        core.prompts->message(QStringLiteral("没有可保存的动画"), QStringLiteral("错误："), PromptIcon::Critical);
        return;
    }
    exporting.exportFolder = exportFolderIn(QFileInfo(core.settingsPath).absolutePath());

    animationFormatEntry(request.format).write(host, request);
}
