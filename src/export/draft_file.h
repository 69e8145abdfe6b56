// SPDX-License-Identifier: GPL-3.0-or-later
// 文件/保存草稿 and 文件/打开草稿: the frames, their delays and the board's shapes in one
// "*.cg" file (layout in draft_format.h).
#pragma once

#include "export/draft_format.h"

#include <QString>

class AnimationFileHost;
struct BoardDocument;
struct WorkBoards;

enum class DraftWriteResult {
    written,
    noFrameStore,    // the frame store file does not exist
    tooLarge,        // the store does not fit the table's 32-bit offsets
    unreadableFrame, // a frame lost its bytes in a failed move
    failed,          // the file could not be written; the old one is as it was
    stopped,         // the program is closing
};

// The shapes part after "(&^%##)": shape text, "*&(!%", then the BMP of every "图片"
// shape followed by "^&%$". Each picture is taken at its own size (a resized shape
// keeps its picture, which is stretched only when drawn), on scratchBoard. A picture
// shape without a picture gets an empty piece.
QByteArray buildDraftShapes(const BoardDocument& document, WorkBoards& canvases);

// Writes the draft to `path` through a temporary file that replaces it only when whole.
// `error` gets the reason of a failure.
DraftWriteResult writeDraft(AnimationFileHost& host, const QString& path, QString* error = nullptr);
// The shapes of a parsed draft replace the shape list; nothing is selected. False, and
// nothing changed, when a picture does not decode.
bool readDraftShapes(BoardDocument& document, const DraftContents& contents);
// Reads the draft at `path` and, when every part of it is sound, puts its frames and
// shapes in place of the current ones. False ("打开失败！请确定文件是否正确。" shown) and
// nothing changed otherwise.
bool loadDraft(AnimationFileHost& host, const QString& path);

// The menu items: they ask for the file and report the outcome.
void saveDraft(AnimationFileHost& host);
void openDraft(AnimationFileHost& host);
