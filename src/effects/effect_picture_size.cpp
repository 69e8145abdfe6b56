// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_picture_size.h"

#include "platform/picture_limits.h"

QString pictureTooLargeMessage(const QString& fileName, qint64 fileBytes, QSize size)
{
    if (fileBytes > kMaxEffectPictureFileBytes)
        return QStringLiteral("图片文件太大：%1。图片文件最大 %2MB。")
            .arg(fileName)
            .arg(kMaxEffectPictureFileBytes / (1024 * 1024));
    if (!size.isValid())
        return {};
    if (size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
        && qint64(size.width()) * size.height() <= kMaxPicturePixels)
        return {};
    return QStringLiteral("图片太大：%1（%2×%3）。图片最多 %4 像素，宽和高都不超过 %5。")
        .arg(fileName)
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPicturePixels)
        .arg(kMaxPictureSide);
}
