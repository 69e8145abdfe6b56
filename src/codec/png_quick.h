// SPDX-License-Identifier: GPL-3.0-or-later
// PNG coded for speed rather than size, for pictures that are stored on their way
// through the program: the same kind of file as encodePng writes (8 bits a channel,
// RGBA for a picture with an alpha channel, RGB otherwise, so that decoding gives the
// same pixels in the same format), deflated with ISA-L's fastest level.
#pragma once

#include <QByteArray>
#include <QImage>

// Empty for a null image or when the picture cannot be coded.
QByteArray encodePngQuick(const QImage& image);
