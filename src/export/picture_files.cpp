// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/picture_files.h"

#include "codec/picture.h"
#include "codec/picture_whole.h"
#include "core/core_state.h"
#include "core/file_helpers.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "core/picture_convert.h"
#include "export/frames_out.h"
#include "export/frame_feed.h"
#include "platform/executor.h"
#include "platform/log.h"
#include "platform/write_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Picture files larger than this are not read as frames.
constexpr qint64 kMaxPictureFileBytes = qint64(256) * 1024 * 1024;

void tell(CoreServices& services, const QString& text, PromptIcon icon = PromptIcon::None)
{
    services.prompts->message(text, QString(), icon);
}

// What one file of a save gets: frame n's picture read on the worker, or the picture given.
struct PictureOut {
    QString path;
    int frame = 0;
    QByteArray picture;
};

QString saveFailedText(const QString& path, const QString& why)
{
    return QStringLiteral("保存失败：%1\n%2").arg(QDir::toNativeSeparators(path), writeFailureReason(why));
}

// Encodes and writes the files in order on a job's worker, by the chosen name's ending.
bool startPictureSave(PictureFilesContext& context, std::vector<PictureOut> files, const QString& chosenName)
{
    CoreServices& services = context.services;
    FrameDocument& frameDoc = context.frames;
    if (framesBusyFor(services))
        return false;
    JobOrder order;
    order.what = QStringLiteral("保存图片");
    // Each file counts twice: once encoded, once written.
    order.maximum = 2 * qint64(files.size());
    order.work = [&store = frameDoc.frameStore, files = std::move(files), chosenName](JobContext& job) {
        const auto stop = [&job] { return job.stopRequested(); };
        for (const PictureOut& file : files) {
            if (job.stopRequested())
                return JobResult::stopped();
            const std::optional<QByteArray> picture =
                file.frame > 0 ? store.readFramePicture(file.frame) : std::optional<QByteArray>(file.picture);
            if (!picture || (file.frame > 0 && !pictureIsWhole(*picture)))
                return JobResult::failed(saveFailedText(file.path, unusableFrameText(file.frame)));
            const QByteArray bytes = encodeForName(*picture, chosenName);
            job.advance();
            if (job.stopRequested())
                return JobResult::stopped();
            QString why;
            if (!writePictureFile(file.path, bytes, &why, stop))
                return job.stopRequested() ? JobResult::stopped() : JobResult::failed(saveFailedText(file.path, why));
            job.advance();
        }
        return JobResult::done();
    };
    order.finished = [&services](const JobResult& result) {
        if (result.outcome == JobOutcome::failed)
            tell(services, result.reason, PromptIcon::Warning);
    };
    return services.jobs.start(std::move(order));
}

QByteArray fitImageToBoard(const QImage& image, QSize board, Colour background)
{
    if (board.isEmpty())
        return QByteArray();
    const qint64 w = image.width();
    const qint64 h = image.height();
    const qint64 W = board.width();
    const qint64 H = board.height();
    qint64 width = w;
    qint64 height = h;
    // The tighter side sets the scale; it is given the board's size exactly, the other
    // side is truncated.
    if (w * H >= h * W) {
        if (w > W) {
            width = W;
            height = std::max<qint64>(1, h * W / w);
        }
    } else if (h > H) {
        height = H;
        width = std::max<qint64>(1, w * H / h);
    }
    Canvas canvas{static_cast<int>(W), static_cast<int>(H)};
    canvas.setBackgroundColour(background);
    canvas.clear();
    canvas.drawPicture(image, 0, 0, int(width), int(height));
    return encodeBmp(canvas.image());
}

// The file's bytes as they go into the store (the picture fitted to the board when asked),
// or nothing when the file cannot be read or its picture does not decode to the end: a
// file cut short gives no frame.
std::optional<QByteArray> readPictureFile(const QString& path, bool fit, QSize board, Colour background)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFileBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return std::nullopt;
    const std::optional<QImage> image = decodePicture(bytes);
    if (!image)
        return std::nullopt;
    if (!fit)
        return bytes;
    QByteArray fitted = fitImageToBoard(*image, board, background);
    if (fitted.isEmpty())
        return std::nullopt;
    return fitted;
}

// The files read and decoded a few at a time on the pool's workers, taken in the chosen
// order.
class PicturesAhead {
public:
    PicturesAhead(const QStringList& files, bool fit, QSize board, Colour background, const StopToken& stop)
        : files_(files), fit_(fit), board_(board), background_(background), stop_(stop),
          // A core is left for the window; each picture in flight holds its pixels.
          ahead_(std::clamp(QThread::idealThreadCount() - 1, 1, 2))
    {
    }
    ~PicturesAhead()
    {
        for (auto& reading : reading_)
            reading.wait();
    }

    // The next file's picture, in order.
    std::optional<QByteArray> take()
    {
        while (int(reading_.size()) < ahead_ && next_ < files_.size() && !stop_.stopRequested()) {
            reading_.push_back(runTask([this, path = files_[next_]] {
                return stop_.stopRequested() ? std::nullopt : readPictureFile(path, fit_, board_, background_);
            }));
            ++next_;
        }
        if (reading_.empty())
            return std::nullopt;
        std::optional<QByteArray> in = reading_.front().get();
        reading_.pop_front();
        return in;
    }

private:
    const QStringList files_;
    const bool fit_;
    const QSize board_;
    const Colour background_;
    const StopToken stop_;
    const int ahead_;
    qsizetype next_ = 0;
    std::deque<Task<std::optional<QByteArray>>> reading_;
};

// What the job that adds picture files leaves for its end.
struct PictureAdd {
    QStringList skipped; // in the chosen order, as the user sees them
    int added = 0;
    int lastAdded = 0; // the number of the last frame added
};

// Adds the files as frames in a job: each is read and decoded whole on a worker, its block
// written there, and its record and row go in on the window's thread; 进度条1 counts the
// files. A stop keeps the frames added until then (rows and store agree); a failed write
// ends it with one message. At the end the last frame added is shown and the rows rewritten,
// and the files that gave no picture are named.
bool startPictureAdd(PictureFilesContext& context, const QStringList& files, bool fit, int insertAt)
{
    CoreServices& services = context.services;
    FrameStore& store = context.frames.frameStore;
    FrameListView& view = context.view;
    // The delay box's value when the command ran, for every frame.
    const qint32 delayMs = store.delayFor(0);
    const auto run = std::make_shared<PictureAdd>();
    JobOrder order;
    order.what = insertAt > 0 ? QStringLiteral("插入图片") : QStringLiteral("添加图片");
    order.maximum = files.size();
    order.work = [&store, &view, files, fit, insertAt, delayMs, run, board = context.boardSize,
                  background = context.boardBackground](JobContext& job) {
        FrameFeed feed(job, store, view, insertAt);
        PicturesAhead pictures(files, fit, board, background, job.stopToken());
        for (const QString& file : files) {
            if (job.stopRequested())
                break;
            std::optional<QByteArray> picture = pictures.take();
            if (job.stopRequested())
                break;
            if (!picture) {
                run->skipped << QDir::toNativeSeparators(file);
                job.advance();
                continue;
            }
            if (!feed.add(std::move(*picture), delayMs))
                break;
        }
        feed.flush();
        // No piece of the feed runs any more.
        run->added = feed.added();
        run->lastAdded = feed.lastAdded();
        if (feed.failed())
            return JobResult::failed(feed.failure());
        return job.stopRequested() ? JobResult::stopped() : JobResult::done();
    };
    order.finished = [&services, &store, &view, run](const JobResult& result) {
        // Blocks written whose frames never went in go back.
        store.dropUnrecordedBlocks();
        if (run->added > 0) {
            view.showFramePicture(run->lastAdded);
            refreshFrameMarks(store, view, true);
        }
        if (result.outcome == JobOutcome::failed) {
            tell(services, result.reason, PromptIcon::Warning);
            return;
        }
        if (result.ok() && !run->skipped.isEmpty())
            tell(services,
                 QStringLiteral("以下文件不是可读的图片，未加入：\n%1").arg(run->skipped.join(QLatin1Char('\n'))),
                 PromptIcon::Warning);
    };
    return services.jobs.start(std::move(order));
}

} // namespace

int pictureFormatForName(const QString& name)
{
    const QString end = name.right(3);
    const std::pair<const char*, int> endings[] = {{"jpg", 2}, {"gif", 3}, {"iff", 4}, {"png", 5}};
    for (const auto& [ending, format] : endings)
        if (end.compare(QLatin1String(ending), Qt::CaseInsensitive) == 0)
            return format;
    return 0;
}

QByteArray encodeForName(const QByteArray& picture, const QString& name)
{
    const int format = pictureFormatForName(name);
    if (format == 0)
        return picture;
    QByteArray converted;
    if (convertPictureFormat(picture, format, converted))
        return converted;
    qCWarning(lcExport) << "picture not converted for" << name << "- written as stored";
    return picture;
}

bool writePictureFile(const QString& path, const QByteArray& bytes, QString* error, const std::function<bool()>& stop)
{
    // Bytes written between two looks at `stop`.
    constexpr qint64 kSlice = qint64(4) << 20;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const auto failed = [&] {
        if (error)
            *error =
                file.errorString().isEmpty() ? QStringLiteral("the file could not be written") : file.errorString();
        file.cancelWriting();
        return false;
    };
    // Unbuffered: a write that fails says why at once, not only at the commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    for (qint64 at = 0; at < bytes.size(); at += kSlice) {
        if (stop && stop()) {
            file.cancelWriting();
            return false;
        }
        // A short write is followed by one that says why it stopped.
        for (qint64 done = 0, slice = std::min(kSlice, bytes.size() - at); done < slice;) {
            const qint64 put = file.write(bytes.constData() + at + done, slice - done);
            if (put <= 0)
                return failed();
            done += put;
        }
    }
    if (stop && stop()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error =
                file.errorString().isEmpty() ? QStringLiteral("the file could not be completed") : file.errorString();
        return false;
    }
    return true;
}

QByteArray fitPictureToBoard(const QByteArray& picture, QSize board, Colour background)
{
    const std::optional<QImage> image = decodePicture(picture);
    if (!image)
        return QByteArray();
    return fitImageToBoard(*image, board, background);
}

void insertPictureFiles(PictureFilesContext& context)
{
    if (context.view.currentRow() < 0) {
        tell(context.services, QStringLiteral("请在帧列表框选择插入位置"), PromptIcon::Information);
        return;
    }
    addPictureFiles(context, true);
}

void appendPictureFiles(PictureFilesContext& context)
{
    addPictureFiles(context, false);
}

void addPictureFiles(PictureFilesContext& context, bool insert)
{
    CoreServices& services = context.services;
    FrameDocument& frameDoc = context.frames;
    if (framesBusyFor(services))
        return;
    const bool fit =
        services.prompts->askYesNo(QStringLiteral("是否自动高整图片大小？"), QString(), PromptIcon::Question);
    const QString chosen = context.choosePictures ? context.choosePictures() : QString();
    if (chosen.isEmpty())
        return;
    const QStringList files = chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (files.isEmpty())
        return;
    const QString firstFolder = QFileInfo(files.first()).absolutePath();
    if (!QDir::setCurrent(firstFolder))
        qCWarning(lcExport) << "could not make" << firstFolder << "the current folder";

    const int position = insert ? context.view.currentRow() + 1 : 0;
    if (insert && (position < 1 || position > frameDoc.frameStore.count() + 1))
        return;
    startPictureAdd(context, files, fit, position);
}

void saveCurrentFrame(PictureFilesContext& context)
{
    CoreServices& services = context.services;
    FrameDocument& frameDoc = context.frames;
    const int row = context.view.currentRow();
    if (row < 0) {
        tell(services, QStringLiteral("请选择要保存的帧"), PromptIcon::Information);
        return;
    }
    if (framesBusyFor(services))
        return;
    QString name;
    if (!services.commonDialog->showFileDialog(FileDialogKind::save, QString(), name, QStringLiteral("bmp")))
        return;
    if (context.stopRecording)
        context.stopRecording();
    if (row >= frameDoc.frameStore.count())
        return;
    startPictureSave(context, {PictureOut{name, row + 1, {}}}, name);
}

void saveAllFrames(PictureFilesContext& context)
{
    CoreServices& services = context.services;
    FrameDocument& frameDoc = context.frames;
    FrameStore& store = frameDoc.frameStore;
    if (store.count() == 0) {
        tell(services, QStringLiteral("没有可保存的帧"));
        return;
    }
    if (framesBusyFor(services))
        return;
    QString name;
    if (!services.commonDialog->showFileDialog(FileDialogKind::save, QString(), name))
        return;
    QString fileName;
    QString folder;
    splitPath(name, fileName, folder);
    // A name without "." is all base: the numbers go at its end.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    if (context.stopRecording)
        context.stopRecording();
    std::vector<PictureOut> files;
    files.reserve(size_t(store.count()));
    for (int i = 1; i <= store.count(); ++i)
        files.push_back({folder + base + QString::number(i) + extension, i, {}});
    startPictureSave(context, std::move(files), name);
}

void savePicture(PictureFilesContext& context)
{
    CoreServices& services = context.services;
    if (framesBusyFor(services))
        return;
    QString name;
    if (!services.commonDialog->showFileDialog(FileDialogKind::save, QString(), name, QStringLiteral("bmp")))
        return;
    startPictureSave(context, {PictureOut{name, 0, context.view.boardPicture()}}, name);
}
