// SPDX-License-Identifier: GPL-3.0-or-later
// An animated GIF's frames as a viewer shows them, read by Qt's own GIF reader
// (which composes each image over what the ones before left), not by the
// library the writer uses.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <vector>

inline std::vector<QImage> gifFramesAsViewed(const QByteArray& gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    std::vector<QImage> out;
    QImage frame;
    while (reader.read(&frame))
        out.push_back(frame.convertToFormat(QImage::Format_RGB32));
    return out;
}
