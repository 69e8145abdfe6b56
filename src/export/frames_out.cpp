// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/frames_out.h"

#include "codec/picture.h"
#include "codec/picture_whole.h"
#include "platform/log.h"

#include <QPainter>

QString unusableFrameText(int n)
{
    return QStringLiteral("第 %1 帧无法读取或解码").arg(n);
}

QImage framePictureAt(const std::optional<QByteArray>& picture, QSize size, QRgb background)
{
    if (!picture || !pictureIsWhole(*picture))
        return {};
    std::optional<QImage> decoded = decodePicture(*picture);
    if (!decoded)
        return {};
    QImage image = decoded->convertToFormat(QImage::Format_RGB32);
    if (image.size() == size)
        return image;
    QImage out(size, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

QSize firstFrameSize(const FrameSnapshot& frames, QSize fallback)
{
    for (int n = 1; n <= frames.count(); ++n) {
        if (const std::optional<QByteArray> picture = frames.readFramePicture(n)) {
            const QSize size = pictureSize(*picture);
            if (size.isValid() && !size.isEmpty())
                return size;
        }
    }
    qCWarning(lcExport) << "no frame can be read; the board's size is used";
    return fallback;
}
