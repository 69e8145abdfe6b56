// SPDX-License-Identifier: GPL-3.0-or-later
// 文件/保存草稿 and 文件/打开草稿: the frames, their delays and the board's shapes in one
// "*.cg" file (layout in draft_format.h). Both run as jobs: the file is written or read
// and taken apart on a worker while the window goes on answering.
#pragma once

#include "codec/picture_store.h"
#include "core/frame_store.h"
#include "export/draft_format.h"
#include "platform/canvas.h"

#include <QString>

#include <vector>

class AnimationFileHost;
class JobContext;
struct BoardDocument;
struct CoreServices;
struct WorkBoards;

enum class DraftWriteResult {
    written,
    noFrameStore, // the frame store file does not exist
    tooLarge,     // the store does not fit the table's 32-bit offsets
    failed,       // a frame could not be read or is no whole picture, or the file could not be
                  // written; the old one is as it was
    stopped,      // the job was stopped; the old file is as it was
};

// The shapes part after "(&^%##)": shape text, "*&(!%", then the BMP of every "图片"
// shape followed by "^&%$". Each picture is taken at its own size (a resized shape
// keeps its picture, which is stretched only when drawn), on `scratch`. A picture
// shape without a picture gets an empty piece.
QByteArray buildDraftShapes(const ShapeList& shapes, const PictureStore& pictures, Canvas& scratch);
// The same on the board's own scratchBoard.
QByteArray buildDraftShapes(const BoardDocument& document, WorkBoards& canvases);

// What a draft is written from, taken on the window's thread so that the writing can go
// on elsewhere: the frames' records, copies of the shapes and of their pictures (shared,
// not copied pixel by pixel) and of scratchBoard, which the shapes' pictures are drawn on.
struct DraftSource {
    FrameSnapshot frames; // in list order
    ShapeList shapes;
    PictureStore pictures;
    Canvas scratch;
};

// Takes the source of a draft. Anything but `written` says why no draft can be written.
DraftWriteResult takeDraftSource(FrameStore& store, const BoardDocument& document, WorkBoards& canvases,
                                 DraftSource& source);
// Writes the draft to `path` through a temporary file that replaces it only when whole,
// reading the pictures from the source's snapshot (any thread).
// With a job, 进度条1 counts the bytes written and a stop ends the writing with no file.
DraftWriteResult writeDraftFile(DraftSource& source, const QString& path, QString* error = nullptr,
                                JobContext* job = nullptr);
// Both in turn, on the calling thread.
DraftWriteResult writeDraft(AnimationFileHost& host, const QString& path, QString* error = nullptr);

// The shapes of a parsed draft replace the shape list; nothing is selected. False, and
// nothing changed, when a picture does not decode.
bool readDraftShapes(BoardDocument& document, const DraftContents& contents);

// Starts the job that writes the draft to `path` and says how it went ("保存完毕！" or
// why not). False, having said why in the status bar, while other work runs.
bool startDraftSave(AnimationFileHost& host, const QString& path);
// Starts the job that reads the draft at `path` and, when every part of it is sound, puts
// its frames and shapes in place of the current ones ("打开失败！请确定文件是否正确。" and
// nothing changed otherwise). False, having said why in the status bar, while other work
// runs.
bool loadDraft(AnimationFileHost& host, const QString& path);

// The menu items: they ask for the file and start the job.
void saveDraft(AnimationFileHost& host);
void openDraft(AnimationFileHost& host);
