// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/decompose_gif_dialog.h"

#include "codec/gif_reader.h"
#include "core/core_state.h"
#include "export/animation_file_host.h"
#include "export/frame_feed.h"
#include "export/gif_input.h"
#include "export/gif_preview.h"
#include "platform/log.h"
#include "platform/open_dialogs.h"
#include "platform/widgets.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

const QString kStart = QStringLiteral("开始分解");
const QString kBusy = QStringLiteral("分解中……");

} // namespace

DecomposeGifDialog::DecomposeGifDialog(AnimationFileHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("DecomposeGifDialog"));
    setWindowTitle(QStringLiteral("GIF动画分解"));
    setModal(false);
    resize(563, 426);

    auto* frame = named(new QFrame(this), "外形框1");
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(0, 0, 464, 392);
    box_ = named(new QLabel(frame), "动画框1");
    box_->setGeometry(2, 2, 460, 388);
    box_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box_->setAutoFillBackground(true);
    movie_ = named(new GifPreview(this), "GIF显示");

    openButton_ = named(new QPushButton(QStringLiteral("打开GIF动画"), this), "按钮2");
    openButton_->setGeometry(472, 16, 84, 28);
    decomposeButton_ = named(new QPushButton(kStart, this), "按钮_分解");
    decomposeButton_->setGeometry(472, 56, 84, 28);
    auto* unused = named(new QLabel(this), "图片框1");
    unused->setGeometry(472, 96, 84, 84);

    connect(openButton_, &QPushButton::clicked, this, &DecomposeGifDialog::chooseGif);
    connect(decomposeButton_, &QPushButton::clicked, this, &DecomposeGifDialog::decompose);
}

void DecomposeGifDialog::chooseGif()
{
    QString path;
    if (!host_.services().commonDialog->showFileDialog(FileDialogKind::open, QStringLiteral("*.GIF|*.gif"), path,
                                                       QString(), QStringLiteral("打开")))
        return;
    showGif(path);
}

DecomposeGifDialog::~DecomposeGifDialog()
{
    stopShowing();
}

void DecomposeGifDialog::stopShowing()
{
    ++showing_;
    checker_.requestStop();
    checker_.wait(); // within a frame's decoding
    checker_ = {};
    movie_->stop();
    box_->clear();
}

void DecomposeGifDialog::showGif(const QString& path)
{
    path_ = path;
    stopShowing();
    const quint64 choice = showing_;
    // Only a GIF our own reader takes goes to the box's player. Its answer comes back as
    // an event to this dialog, which waits for the check before it goes (a check stopped
    // before it started does nothing).
    checker_ = runTask([this, path, choice](std::stop_token stop) {
        if (stop.stop_requested())
            return;
        QFile file(path);
        QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const GifReadResult read = readGifFrames(bytes, [&stop](const QImage&, int) { return !stop.stop_requested(); });
        const bool readable = read.ok && read.frames > 0 && !stop.stop_requested();
        if (stop.stop_requested())
            return;
        if (!readable) {
            qCWarning(lcExport) << "GIF not shown:" << path;
            bytes.clear();
        }
        QMetaObject::invokeMethod(
            this,
            [this, choice, bytes = std::move(bytes), frames = read.frames] {
                if (choice == showing_ && !bytes.isEmpty())
                    movie_->play(bytes, frames, box_);
            },
            Qt::QueuedConnection);
    });
}

void DecomposeGifDialog::decompose()
{
    if (decomposeButton_->text() != kStart)
        return;
    CoreServices& services = host_.services();
    if (path_.isEmpty()) {
        services.prompts->message(QStringLiteral("请先打开要分解的GIF动画"), QString(), PromptIcon::None);
        return;
    }
    if (framesBusyFor(services))
        return;
    host_.stopRecording();
    struct Run {
        bool replacing = false;
        bool unreadable = false;
    };
    const auto run = std::make_shared<Run>();
    const QPointer<DecomposeGifDialog> dialog(this); // Esc or the close box may close it meanwhile
    const QRgb background = box_->palette().color(box_->backgroundRole()).rgb();
    AnimationFileHost& host = host_;
    JobOrder order;
    order.what = QStringLiteral("分解GIF动画");
    order.maximum = 0; // busy while the frames are counted
    order.work = [&host, path = path_, background, dialog, run](JobContext& job) {
        const std::optional<GifFrames> gif = readGifFile(job, path, GifFramePicture::inBox, background);
        if (job.stopRequested())
            return JobResult::stopped();
        if (!gif) {
            run->unreadable = true;
            return JobResult::failed(QStringLiteral("no GIF the reader takes"));
        }
        return replaceFramesWithGif(job, host, *gif, run->replacing, [&] {
            if (dialog)
                dialog->box_->resize(gif->screen);
        });
    };
    order.finished = [&host, dialog, run](const JobResult& result) {
        if (run->replacing && !result.ok())
            showReplacedFrames(host);
        if (result.outcome == JobOutcome::failed)
            host.services().prompts->message(
                run->unreadable ? QStringLiteral("分解GIF动画失败！请确定你提供的图片是否正确。") : result.reason,
                QString(), run->unreadable ? PromptIcon::None : PromptIcon::Warning);
        else if (result.ok())
            host.services().prompts->message(QStringLiteral("分解完毕！"), QString(), PromptIcon::Information);
        if (!dialog)
            return;
        dialog->decomposing_ = false;
        dialog->decomposeButton_->setText(kStart);
        dialog->openButton_->setEnabled(true);
        // The end may come while a dialog is open over the window: it closes after it.
        if (result.ok() || (result.outcome == JobOutcome::stopped && dialog->closeWhenStopped_))
            closeWhenNoDialogOpen(dialog);
        dialog->closeWhenStopped_ = false;
    };
    decomposeButton_->setText(kBusy);
    decomposing_ = true;
    // No other GIF is chosen while this one is taken apart.
    openButton_->setEnabled(false);
    if (!services.jobs.start(std::move(order))) {
        decomposing_ = false;
        decomposeButton_->setText(kStart);
        openButton_->setEnabled(true);
    }
}

void DecomposeGifDialog::reject()
{
    if (decomposing_) {
        closeWhenStopped_ = true;
        host_.services().jobs.stop();
        return;
    }
    QDialog::reject();
}

DecomposeGifDialog* openDecomposeGifDialog(AnimationFileHost& host)
{
    auto* dialog = new DecomposeGifDialog(host, host.dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}
