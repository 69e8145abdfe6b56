// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/save_animation.h"

#include "core/core_state.h"
#include "export/avi_writer.h"
#include "export/branch_steps.h"
#include "export/exe_writer.h"
#include "export/export_host.h"
#include "export/export_state.h"
#include "export/gif_export.h"
#include "export/swf_writer.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <memory>

namespace {

constexpr OptionSwitch off = OptionSwitch::off, on = OptionSwitch::on, kept = OptionSwitch::kept;

// AVI keeps 保存格式框 as the previous format left it and counts its progress in per
// cent. GIF passes over the frames twice (its palette, then the writing) and tells of a
// failed write in a plain box of its own title.
constexpr AnimationFormatEntry kAnimationFormats[] = {
    // format              caption    control       left  gif  frame format  frame rate  new sound  branch
    //   passes  per cent  failed: title, icon
    {AnimationFormat::gif, "GIF格式", "单选框_GIF", 8, on, on, off, off, prepareGif, 2, false, "提示信息",
     PromptIcon::None},
    {AnimationFormat::swf, "SWF格式", "单选框_SWF", 84, off, off, on, on, prepareSwf, 1, false, nullptr,
     PromptIcon::Warning},
    {AnimationFormat::avi, "AVI格式", "单选框_avi", 160, off, kept, off, on, prepareAvi, 1, true, nullptr,
     PromptIcon::Warning},
    {AnimationFormat::exe, "EXE格式", "单选框_exe", 237, off, on, off, on, prepareExe, 1, false, nullptr,
     PromptIcon::Warning},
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

void reportSaveSuccess(CoreServices& services)
{
    services.prompts->message(QStringLiteral("保存成功"), QStringLiteral("提示："), PromptIcon::Information);
}

QString exportFolderIn(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("lsml"));
}

QString chooseSound(CoreServices& services, bool newSound, bool recordSound, const QString& filter,
                    const QString& tempFolder)
{
    if (newSound) {
        QString sound;
        if (services.commonDialog->showFileDialog(FileDialogKind::open, filter, sound, QString(),
                                                  QStringLiteral("选择声音文件")))
            return sound;
        return {};
    }
    const QString recorded = QDir(tempFolder).filePath(QStringLiteral("录制文件.wav"));
    if (recordSound && QFileInfo(recorded).isFile())
        return recorded;
    return {};
}

bool saveAnimation(ExportHost& host, const SaveAnimationRequest& request, std::function<void()> ended)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    // One job at a time: a second press while a save runs is told why in the status bar.
    if (services.jobs.refuseWhileBusy())
        return false;

    host.stopRecording();
    const int count = frameDoc.frameStore.count();
    if (count == 0) {
        services.prompts->message(QStringLiteral("没有可保存的动画"), QStringLiteral("错误："), PromptIcon::Critical);
        return false;
    }
    host.exporting().exportFolder = exportFolderIn(QFileInfo(services.settingsPath).absolutePath());

    const AnimationFormatEntry& entry = animationFormatEntry(request.format);
    std::optional<AnimationWrite> write = entry.prepare(host, request);
    if (!write)
        return false;

    // Filled by the work, read by the finished step once the work has ended.
    auto failure = std::make_shared<SaveFailure>();
    JobOrder job;
    job.what = QString::fromUtf8(kSaveAnimationJob);
    job.maximum = entry.percentProgress ? 100 : qint64(count) * entry.passes;
    job.frames = &frameDoc.frameStore;
    job.work = [write = std::move(*write), failure, percent = entry.percentProgress](JobContext& context) {
        WriteHooks hooks;
        hooks.stop = context.stopToken();
        hooks.progress = [&context, percent](qint64 done, qint64 total) {
            context.setMaximum(percent ? 100 : total);
            context.setProgress(percent ? done * 100 / total : done);
        };
        switch (write(hooks, *failure)) {
        case WriteResult::saved:
            return JobResult::done();
        case WriteResult::stopped:
            return JobResult::stopped();
        case WriteResult::failed:
            break;
        }
        return JobResult::failed(failure->reason.isEmpty() ? failure->message : failure->reason);
    };
    job.finished = [&services, format = request.format, failure, ended = std::move(ended)](const JobResult& result) {
        reportWrite(services, format, result, failure->message);
        if (ended)
            ended();
    };
    return services.jobs.start(std::move(job));
}
