// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/clipboard.h"

#include "codec/picture.h"
#include "platform/log.h"
#include "platform/picture_limits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {

QClipboard* systemClipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

} // namespace

void putPictureOnClipboard(const QByteArray& pictureBytes)
{
    QClipboard* clipboard = systemClipboard();
    const std::optional<QImage> picture = decodePicture(pictureBytes);
    if (!clipboard || !picture) {
        qCWarning(lcBoard) << "clipboard: no picture to put on it";
        return;
    }
    clipboard->setImage(*picture);
}

QByteArray readClipboardBitmap(QSize* tooLarge)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        return {};
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage())
        return {};
    const QImage image = clipboard->image();
    if (image.isNull())
        return {};
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide
        || qint64(image.width()) * image.height() > kMaxPicturePixels) {
        qCWarning(lcBoard) << "clipboard: picture too large" << image.size();
        if (tooLarge)
            *tooLarge = image.size();
        return {};
    }
    return encodeBmp(image);
}
