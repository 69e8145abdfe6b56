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
#include "platform/log.h"
#include "platform/write_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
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

std::optional<QByteArray> readPictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFileBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (!pictureSize(bytes).isValid())
        return std::nullopt;
    return bytes;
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
    if (!image || board.isEmpty())
        return QByteArray();
    const qint64 w = image->width();
    const qint64 h = image->height();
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
    canvas.drawPicture(*image, 0, 0, int(width), int(height));
    return encodeBmp(canvas.image());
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

    FrameStore& store = frameDoc.frameStore;
    int position = insert ? context.view.currentRow() + 1 : 0;
    if (insert && (position < 1 || position > store.count() + 1))
        return;
    int lastAdded = 0;
    QStringList skipped;
    for (const QString& file : files) {
        std::optional<QByteArray> bytes = readPictureFile(file);
        if (bytes && fit)
            bytes = fitPictureToBoard(*bytes, context.boardSize, context.boardBackground);
        if (!bytes || bytes->isEmpty()) {
            skipped << QDir::toNativeSeparators(file);
            continue;
        }
        if (!store.addFrame(*bytes, insert ? position : 0, false))
            break;
        lastAdded = insert ? position++ : store.count();
    }
    if (lastAdded > 0) {
        context.view.showFramePicture(lastAdded);
        refreshFrameMarks(store, context.view, true);
    }
    if (!skipped.isEmpty())
        tell(services, QStringLiteral("以下文件不是可读的图片，未加入：\n%1").arg(skipped.join(QLatin1Char('\n'))),
             PromptIcon::Warning);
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
