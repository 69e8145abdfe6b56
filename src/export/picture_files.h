// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures in and out: picture files inserted or appended as frames (optionally shrunk to
// the board), and the current frame, every frame or the board saved as picture files in
// the format the chosen name's ending says.
#pragma once

#include "platform/canvas.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

struct CoreServices;
struct FrameDocument;
class FrameListView;

// The picture format a file name asks for by its last three letters (letter case
// ignored): "jpg" 2, "gif" 3, "iff" 4, "png" 5; 0 (write as stored) for any other ending.
int pictureFormatForName(const QString& name);

// The bytes a picture file of that name gets: converted to the name's format, or the
// picture as it is when the name asks for none or the conversion fails.
QByteArray encodeForName(const QByteArray& picture, const QString& name);

// Writes a whole picture file so that it is either complete or not there at all. False
// when it could not be written (`error` says why) or when `stop`, asked between slices of
// the bytes, said to stop (then nothing is written either).
bool writePictureFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                      const std::function<bool()>& stop = {});

// The picture shrunk by min(1, W/w, H/h) (aspect kept, never enlarged) at the top-left of
// a board-sized picture in the background colour, as BMP bytes. Empty for bytes that are
// not a picture.
QByteArray fitPictureToBoard(const QByteArray& picture, QSize board, Colour background);

// What the picture commands use.
struct PictureFilesContext {
    CoreServices& services;
    FrameDocument& frames;
    FrameListView& view;
    QSize boardSize;
    Colour boardBackground = 0xFFFFFF;
    // The file chooser on the picture files: the chosen paths joined by ";", "" when cancelled.
    std::function<QString()> choosePictures;
    // Ends a running recording, keeping its frames, before the frames are saved.
    std::function<void()> stopRecording;
};

void insertPictureFiles(PictureFilesContext& context); // 插入图片
void appendPictureFiles(PictureFilesContext& context); // 添加图片
// Asks whether to fit and lets the user choose files on the window's thread, then adds each
// as a frame, in the chosen order, before the selected frame (insert) or at the end, in a
// job ("插入图片", "添加图片"): every file is read and decoded whole off the window's thread
// (one that does not decode to its end gives no frame and is named in the one message at
// the end), 进度条1 counts the files, and a stop keeps the frames added until then.
void addPictureFiles(PictureFilesContext& context, bool insert);
// The saves ask for the name on the window's thread and leave the encoding and writing to
// a job ("保存图片"): 进度条1 counts the files, closing the window stops it, and a file that
// cannot be written, or a frame that cannot be read or is no whole picture, ends it with
// one message naming the file and the reason (files written before it stay).
void saveCurrentFrame(PictureFilesContext& context); // 保存当前帧
void saveAllFrames(PictureFilesContext& context);    // 保存所有帧: base + number + extension
void savePicture(PictureFilesContext& context);      // 文件/保存图片: the board's picture
