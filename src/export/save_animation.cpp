// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/save_animation.h"

#include "board/board_state.h"
#include "core/app_state.h"
#include "core/main_window.h"
#include "export/gif_export.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>

namespace {

// Notices the main window being closed while a save lets events through.
class CloseWatcher final : public QObject {
public:
    explicit CloseWatcher(QWidget* window) : window_(window) { window->installEventFilter(this); }
    ~CloseWatcher() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }
    bool closed() const { return closed_ || !window_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            closed_ = true;
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool closed_ = false;
};

// Sets a flag for the lifetime of the guard and puts the old value back.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool old_;
};

QString formatName(AnimationFormat format)
{
    switch (format) {
    case AnimationFormat::swf: return QStringLiteral("SWF");
    case AnimationFormat::avi: return QStringLiteral("AVI");
    case AnimationFormat::exe: return QStringLiteral("EXE");
    case AnimationFormat::gif: break;
    }
    return QStringLiteral("GIF");
}

void saveGif(MainWindow& window, const SaveAnimationRequest& request)
{
    AppState& state = window.state();
    QString path;
    if (!state.commonDialog->showFileDialog(1, QStringLiteral("gif动画格式(*.gif)|*.gif"), path, QStringLiteral("gif"),
                                            QStringLiteral("保存")))
        return;

    GifAnimationSettings settings;
    settings.width = state.board.mainBoard.width();
    settings.height = state.board.mainBoard.height();
    settings.frameCount = state.core.frameStore.count();
    applyLoopText(request.loopText, settings);
    settings.interlaced = request.interlaced;

    QPointer<QProgressBar> progress = window.progressBar();
    if (progress)
        progress->setMaximum(settings.frameCount);
    const CloseWatcher watcher(&window);
    GifSaveResult result;
    {
        const FlagGuard busy(state.core.longLoopRunning);
        GifSaveHooks hooks;
        hooks.letEventsThrough = [] { QCoreApplication::processEvents(); };
        hooks.stopRequested = [&watcher] { return watcher.closed(); };
        hooks.dither = request.dither;
        hooks.progress = [progress](int done) {
            if (progress)
                progress->setValue(done);
        };
        result = writeGifAnimation(state.core.frameStore, settings, request.frameFormat, path, hooks);
    }
    if (result == GifSaveResult::stopped)
        return;  // the program is ending
    if (result == GifSaveResult::saved)
        reportSaveSuccess(state);
    else
        state.prompts->message(QStringLiteral("保存失败"), QStringLiteral("提示信息"), PromptIcon::None);
    if (progress)
        progress->setValue(0);
}

}  // namespace

void reportSaveSuccess(AppState& state)
{
    state.prompts->message(QStringLiteral("保存成功"), QStringLiteral("提示："), PromptIcon::Information);
}

QString exportFolderIn(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("lsml"));
}

QString chooseSound(AppState& state, bool newSound, bool recordSound, const QString& filter, const QString& tempFolder)
{
    if (newSound) {
        QString sound;
        if (state.commonDialog->showFileDialog(0, filter, sound, QString(), QStringLiteral("选择声音文件")))
            return sound;
        return {};
    }
    const QString recorded = QDir(tempFolder).filePath(QStringLiteral("录制文件.wav"));
    if (recordSound && QFileInfo(recorded).isFile())
        return recorded;
    return {};
}

void saveAnimation(MainWindow& window, const SaveAnimationRequest& request)
{
    AppState& state = window.state();
    if (state.exporting.savingAnimation)
        return;  // a second press while a save lets events through
    const FlagGuard saving(state.exporting.savingAnimation);

    if (state.recording.recorderState == RecorderState::recording && state.recording.toggleRecording)
        state.recording.toggleRecording();
    if (state.core.frameStore.count() == 0) {
        state.prompts->message(QStringLiteral("没有可保存的动画"), QStringLiteral("错误："), PromptIcon::Critical);
        return;
    }
    state.exporting.exportFolder = exportFolderIn(QFileInfo(state.core.settingsPath).absolutePath());

    if (request.format == AnimationFormat::gif) {
        saveGif(window, request);
        return;
    }
    state.prompts->message(QStringLiteral("暂不支持保存为%1格式").arg(formatName(request.format)), QStringLiteral("提示："),
                           PromptIcon::Information);
}
