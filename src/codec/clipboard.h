// SPDX-License-Identifier: GPL-3.0-or-later
// The system clipboard, bitmaps only.
#pragma once

#include <QByteArray>
#include <QSize>

// Puts the picture (any format decodePicture reads) on the clipboard as a bitmap. The
// clipboard keeps its own copy. Bytes that are no picture leave the clipboard as it was.
void putPictureOnClipboard(const QByteArray& pictureBytes);
// The clipboard's bitmap as BMP bytes; empty when it holds none, or one larger than a
// picture may be (its size then goes to *tooLarge, when given).
QByteArray readClipboardBitmap(QSize* tooLarge = nullptr);
