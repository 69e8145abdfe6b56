// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/gif_input.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "codec/gif_reader.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "export/animation_file_host.h"
#include "platform/log.h"

#include <QFile>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <deque>
#include <future>

namespace {

QByteArray framePicture(const QImage& frame, GifFramePicture kind, QRgb background)
{
    if (kind == GifFramePicture::own)
        return encodePng(frame);
    QImage shown(frame.size(), QImage::Format_RGB32);
    shown.fill(background);
    QPainter painter(&shown);
    painter.drawImage(0, 0, frame);
    painter.end();
    return encodeBmp(shown);
}

// Frames composed by the reader are coded on other threads, in order, a few at a time:
// the coding, not the reading, is most of the work.
class FrameCoder {
public:
    FrameCoder(GifFramePicture kind, QRgb background, std::vector<GifFrame>& out)
        : kind_(kind), background_(background), out_(out), ahead_(std::max(2, QThread::idealThreadCount()))
    {
    }

    bool add(const QImage& frame, qint32 delayMs)
    {
        // Large frames are coded here, one at a time: copies of them in flight would
        // cost more memory than the threads save time.
        if (frame.sizeInBytes() > kMaxBytesInFlight / ahead_) {
            if (!drain())
                return false;
            return keep(framePicture(frame, kind_, background_), delayMs);
        }
        coding_.push_back({std::async(std::launch::async,
                                      [image = frame.copy(), kind = kind_, background = background_] {
                                          return framePicture(image, kind, background);
                                      }),
                           delayMs});
        return int(coding_.size()) < ahead_ || takeOldest();
    }

    bool drain()
    {
        while (!coding_.empty())
            if (!takeOldest())
                return false;
        return true;
    }

private:
    static constexpr qint64 kMaxBytesInFlight = qint64(256) << 20;

    struct Coding {
        std::future<QByteArray> picture;
        qint32 delayMs;
    };

    bool takeOldest()
    {
        Coding oldest = std::move(coding_.front());
        coding_.pop_front();
        return keep(oldest.picture.get(), oldest.delayMs);
    }
    bool keep(QByteArray picture, qint32 delayMs)
    {
        if (picture.isEmpty())
            return false;
        out_.push_back({std::move(picture), delayMs});
        return true;
    }

    GifFramePicture kind_;
    QRgb background_;
    std::vector<GifFrame>& out_;
    int ahead_;
    std::deque<Coding> coding_;
};

} // namespace

std::optional<GifFrames> decodeGifFrames(const QByteArray& bytes, GifFramePicture kind, QRgb boxBackground,
                                         const std::function<bool()>& carryOn)
{
    GifFrames gif;
    FrameCoder coder(kind, boxBackground, gif.frames);
    const GifReadResult read = readGifFrames(bytes, [&](const QImage& frame, int delay) {
        return coder.add(frame, qint32(delay) * 10) && (!carryOn || carryOn());
    });
    if (!read.ok || !coder.drain())
        return std::nullopt;
    gif.screen = read.screen;
    return gif;
}

std::optional<GifFrames> decodeGifInWindow(AnimationFileHost& host, const QByteArray& bytes, GifFramePicture kind,
                                           QRgb boxBackground, bool& closing)
{
    CoreGlobals& core = host.core();
    const FlagGuard busy(core.longLoopRunning);
    closing = false;
    host.setProgressMaximum(0); // busy: the frames are counted as they come
    std::optional<GifFrames> gif = decodeGifFrames(bytes, kind, boxBackground, [&] {
        closing = !host.letEventsThrough();
        return !closing;
    });
    host.setProgressMaximum(gif ? std::max<int>(int(gif->frames.size()), 1) : 1);
    host.setProgress(0);
    return closing ? std::nullopt : gif;
}

bool replaceFramesWithGif(AnimationFileHost& host, const GifFrames& gif)
{
    CoreGlobals& core = host.core();
    BoardGlobals& board = host.board();
    FrameStore& store = core.frameStore;
    store.clearFrameStore();
    core.currentFrame = 0;
    board.canvases.mainBoard.resize(gif.screen.width(), gif.screen.height());
    resizeWorkBoards(board.canvases);
    host.setProgressMaximum(std::max<int>(int(gif.frames.size()), 1));
    bool closing = false;
    {
        const FlagGuard busy(core.longLoopRunning);
        for (const GifFrame& frame : gif.frames) {
            if (!store.addFrame(frame.picture, 0, false, frame.delayMs))
                break; // the store said why
            // addFrame reads 0 as "the delay box's"; a GIF's 0 is a delay of its own.
            store.frame(store.count()).delayMs = frame.delayMs;
            host.setProgress(store.count());
            if ((closing = !host.letEventsThrough()))
                break;
        }
    }
    if (store.count() > 0)
        showFramePicture(store, board.canvases, 1);
    else
        notifyMainBoardChanged(board.canvases);
    refreshFrameMarks(store, host.frameView(), true);
    host.setProgress(0);
    return !closing;
}

bool loadGifAnimation(AnimationFileHost& host, const QString& path)
{
    CoreGlobals& core = host.core();
    QFile file(path);
    std::optional<GifFrames> gif;
    bool closing = false;
    if (file.open(QIODevice::ReadOnly))
        gif = decodeGifInWindow(host, file.readAll(), GifFramePicture::own, qRgb(255, 255, 255), closing);
    else
        qCWarning(lcExport) << "GIF not opened:" << path << file.errorString();
    if (closing)
        return false;
    if (!gif) {
        core.prompts->message(QStringLiteral("打开失败！"), QString(), PromptIcon::None);
        return false;
    }
    return replaceFramesWithGif(host, *gif);
}

void openGifAnimation(AnimationFileHost& host)
{
    CoreGlobals& core = host.core();
    if (core.longLoopRunning)
        return;
    QString path;
    if (!core.commonDialog->showFileDialog(FileDialogKind::open, QStringLiteral("*.GIF|*.gif"), path, QString(),
                                           QStringLiteral("打开")))
        return;
    loadGifAnimation(host, path);
}
