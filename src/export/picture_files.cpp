// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/picture_files.h"

#include "codec/picture.h"
#include "core/core_state.h"
#include "core/file_helpers.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "core/picture_convert.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Picture files larger than this are not read as frames.
constexpr qint64 kMaxPictureFileBytes = qint64(256) * 1024 * 1024;

void tell(CoreGlobals& core, const QString& text, PromptIcon icon = PromptIcon::None)
{
    core.prompts->message(text, QString(), icon);
}

void saveFailed(CoreGlobals& core, const QString& path)
{
    tell(core, QStringLiteral("保存失败：%1").arg(QDir::toNativeSeparators(path)), PromptIcon::Warning);
}

// Encodes and writes; tells the user when the file could not be written.
bool savePictureAs(CoreGlobals& core, const QByteArray& picture, const QString& path, const QString& chosenName)
{
    if (writePictureFile(path, encodeForName(picture, chosenName)))
        return true;
    saveFailed(core, path);
    return false;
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

bool writePictureFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
        tell(context.core, QStringLiteral("请在帧列表框选择插入位置"), PromptIcon::Information);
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
    CoreGlobals& core = context.core;
    if (core.longLoopRunning)
        return;
    const bool fit = core.prompts->askYesNo(QStringLiteral("是否自动高整图片大小？"), QString(), PromptIcon::Question);
    const QString chosen = context.choosePictures ? context.choosePictures() : QString();
    if (chosen.isEmpty())
        return;
    const QStringList files = chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (files.isEmpty())
        return;
    const QString firstFolder = QFileInfo(files.first()).absolutePath();
    if (!QDir::setCurrent(firstFolder))
        qCWarning(lcExport) << "could not make" << firstFolder << "the current folder";

    FrameStore& store = core.frameStore;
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
        tell(core, QStringLiteral("以下文件不是可读的图片，未加入：\n%1").arg(skipped.join(QLatin1Char('\n'))),
             PromptIcon::Warning);
}

void saveCurrentFrame(PictureFilesContext& context)
{
    CoreGlobals& core = context.core;
    const int row = context.view.currentRow();
    if (row < 0) {
        tell(core, QStringLiteral("请选择要保存的帧"), PromptIcon::Information);
        return;
    }
    QString name;
    if (!core.commonDialog->showFileDialog(FileDialogKind::save, QString(), name, QStringLiteral("bmp")))
        return;
    if (row >= core.frameStore.count())
        return;
    const std::optional<QByteArray> picture = core.frameStore.readFramePicture(row + 1);
    if (!picture) {
        saveFailed(core, name);
        return;
    }
    savePictureAs(core, *picture, name, name);
}

void saveAllFrames(PictureFilesContext& context)
{
    CoreGlobals& core = context.core;
    FrameStore& store = core.frameStore;
    if (store.count() == 0) {
        tell(core, QStringLiteral("没有可保存的帧"));
        return;
    }
    QString name;
    if (!core.commonDialog->showFileDialog(FileDialogKind::save, QString(), name))
        return;
    QString fileName;
    QString folder;
    splitPath(name, fileName, folder);
    // A name without "." is all base: the numbers go at its end.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    for (int i = 1; i <= store.count(); ++i) {
        const QString path = folder + base + QString::number(i) + extension;
        const std::optional<QByteArray> picture = store.readFramePicture(i);
        if (!picture) {
            saveFailed(core, path);
            return;
        }
        if (!savePictureAs(core, *picture, path, name))
            return;
    }
}

void savePicture(PictureFilesContext& context)
{
    CoreGlobals& core = context.core;
    QString name;
    if (!core.commonDialog->showFileDialog(FileDialogKind::save, QString(), name, QStringLiteral("bmp")))
        return;
    savePictureAs(core, context.view.boardPicture(), name, name);
}
