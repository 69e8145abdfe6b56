// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/save_animation.h"

#include "board/board_state.h"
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

void saveGif(ExportHost& host, const SaveAnimationRequest& request)
{
    CoreGlobals& core = host.core();
    QString path;
    if (!core.commonDialog->showFileDialog(FileDialogKind::save, QStringLiteral("gif动画格式(*.gif)|*.gif"), path, QStringLiteral("gif"),
                                            QStringLiteral("保存")))
        return;

    GifAnimationSettings settings;
    settings.width = host.board().canvases.mainBoard.width();
    settings.height = host.board().canvases.mainBoard.height();
    settings.background = toQRgb(host.board().canvases.mainBoard.backgroundColour());
    settings.frameCount = core.frameStore.count();
    applyLoopText(request.loopText, settings);
    settings.interlaced = request.interlaced;

    host.setProgressMaximum(settings.frameCount);
    GifSaveResult result;
    {
        const FlagGuard busy(core.longLoopRunning);
        GifSaveHooks hooks;
        hooks.letEventsThrough = [&host] { host.letEventsThrough(); };
        hooks.stopRequested = [&host] { return host.closing(); };
        hooks.dither = request.dither;
        hooks.progress = [&host](int done) { host.setProgress(done); };
        result = writeGifAnimation(core.frameStore, settings, request.frameFormat, path, hooks);
    }
    if (result == GifSaveResult::stopped)
        return;  // the program is ending
    if (result == GifSaveResult::saved)
        reportSaveSuccess(core);
    else
        core.prompts->message(QStringLiteral("保存失败"), QStringLiteral("提示信息"), PromptIcon::None);
    host.setProgress(0);
}

constexpr OptionSwitch off = OptionSwitch::off, on = OptionSwitch::on, kept = OptionSwitch::kept;

// AVI keeps 保存格式框 as the previous format left it.
constexpr AnimationFormatEntry kAnimationFormats[] = {
    // format              name   gif  frame format  frame rate  new sound  writer
    {AnimationFormat::gif, "GIF", on,  on,           off,        off,       saveGif},
    {AnimationFormat::swf, "SWF", off, off,          on,         on,        saveSwf},
    {AnimationFormat::avi, "AVI", off, kept,         off,        on,        saveAvi},
    {AnimationFormat::exe, "EXE", off, on,           off,        on,        saveExe},
};
static_assert([] {
    for (size_t i = 0; i < std::size(kAnimationFormats); ++i)
        if (size_t(kAnimationFormats[i].format) != i)
            return false;
    return true;
}());

}  // namespace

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

QString chooseSound(CoreGlobals& core, bool newSound, bool recordSound, const QString& filter, const QString& tempFolder)
{
    if (newSound) {
        QString sound;
        if (core.commonDialog->showFileDialog(FileDialogKind::open, filter, sound, QString(), QStringLiteral("选择声音文件")))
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
        return;  // a second press while a save lets events through
    const FlagGuard saving(exporting.savingAnimation);

    host.stopRecording();
    if (core.frameStore.count() == 0) {
        core.prompts->message(QStringLiteral("没有可保存的动画"), QStringLiteral("错误："), PromptIcon::Critical);
        return;
    }
    exporting.exportFolder = exportFolderIn(QFileInfo(core.settingsPath).absolutePath());

    animationFormatEntry(request.format).write(host, request);
}
