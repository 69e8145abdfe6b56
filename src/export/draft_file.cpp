// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/draft_file.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "board/render.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "export/animation_file_host.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {

const QString kOpenFailed = QStringLiteral("打开失败！请确定文件是否正确。");

// The picture of a "图片" shape as BMP bytes at the picture's own size.
QByteArray shapePictureBmp(const BoardDocument& document, WorkBoards& canvases, const ShapeRecord& shape)
{
    const QImage* picture = document.pictures.picture(shape.picture);
    if (!picture || picture->isNull())
        return {};
    canvases.scratchBoard.resize(picture->width(), picture->height());
    canvases.scratchBoard.drawPicture(*picture, 0, 0, picture->width(), picture->height());
    return encodeBmp(canvases.scratchBoard.image());
}

} // namespace

QByteArray buildDraftShapes(const BoardDocument& document, WorkBoards& canvases)
{
    QByteArray text;
    QByteArray pictures;
    int pictureShapes = 0;
    for (const ShapeRecord& shape : document.shapeList) {
        int number = 0;
        if (shape.kind == kKindPicture) {
            number = ++pictureShapes;
            pictures += shapePictureBmp(document, canvases, shape);
            pictures += kDraftPictureEnd;
        }
        text += encodeShapeRecord(shape, number);
    }
    return text + kDraftPicturesMarker + pictures;
}

DraftWriteResult writeDraft(AnimationFileHost& host, const QString& path, QString* error)
{
    CoreGlobals& core = host.core();
    FrameStore& store = core.frameStore;
    host.setProgressMaximum(store.count());
    if (store.path().isEmpty() || !QFileInfo(store.path()).isFile())
        return DraftWriteResult::noFrameStore;
    const FlagGuard busy(core.longLoopRunning);

    // The frames' blocks go into the draft in the store's order with no unused bytes
    // between them (a store that gave deleted frames' space back has holes there).
    std::vector<int> inFileOrder;
    for (int i = 1; i <= store.count(); ++i) {
        if (!host.letEventsThrough())
            return DraftWriteResult::stopped;
        if (store.frame(i).unreadable) {
            if (error)
                *error = QStringLiteral("第 %1 帧的数据已损坏").arg(i);
            return DraftWriteResult::unreadableFrame;
        }
        inFileOrder.push_back(i);
    }
    std::stable_sort(inFileOrder.begin(), inFileOrder.end(),
                     [&store](int a, int b) { return store.frame(a).offset < store.frame(b).offset; });
    std::vector<qint64> draftOffset(size_t(store.count()) + 1, 0);
    qint64 at = 0;
    for (const int n : inFileOrder) {
        draftOffset[size_t(n)] = at;
        at += store.frame(n).length + kFrameSeparatorSize;
    }
    if (at > std::numeric_limits<qint32>::max())
        return DraftWriteResult::tooLarge;

    QByteArray table;
    for (int i = 1; i <= store.count(); ++i) {
        FrameRecord record = store.frame(i);
        record.offset = draftOffset[size_t(i)];
        const auto group = encodeFrameTable({record});
        if (!group)
            return DraftWriteResult::tooLarge;
        table += *group;
        host.setProgress(i);
    }
    if (store.count() == 0)
        table = QByteArray(kFrameSeparator, kFrameSeparatorSize);
    BoardGlobals& board = host.board();
    if (!board.document.shapeList.isEmpty())
        table += kDraftShapesMarker + buildDraftShapes(board.document, board.canvases);

    QString why;
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    bool ok = out.open(QIODevice::WriteOnly);
    if (!ok)
        why = out.errorString();
    for (const int n : inFileOrder) {
        if (!ok)
            break;
        if (!host.letEventsThrough())
            return DraftWriteResult::stopped;
        const std::optional<QByteArray> picture = store.readFramePicture(n);
        if (!picture) {
            ok = false;
            why = store.errorText();
        } else if (out.write(*picture) != picture->size()
                   || out.write(kFrameSeparator, kFrameSeparatorSize) != kFrameSeparatorSize) {
            ok = false;
            why = out.errorString();
        }
    }
    if (ok && out.write(table) != table.size()) {
        ok = false;
        why = out.errorString();
    }
    if (ok && !out.commit()) {
        ok = false;
        why = out.errorString();
    }
    host.setProgress(0);
    if (!ok) {
        qCWarning(lcExport) << "draft not written:" << path << why;
        if (error)
            *error = why;
        return DraftWriteResult::failed;
    }
    return DraftWriteResult::written;
}

namespace {

// The shapes of a draft with their pictures loaded into the store (one hold each);
// nothing, and nothing held, when a picture does not decode.
std::optional<std::vector<ShapeRecord>> loadDraftShapes(PictureStore& store, const DraftContents& contents)
{
    std::vector<ShapeRecord> shapes;
    bool ok = true;
    for (const DraftShape& draft : contents.shapes) {
        ShapeRecord shape = draft.shape;
        if (draft.pictureNumber > 0) {
            const QByteArray& bytes = contents.pictures[size_t(draft.pictureNumber - 1)];
            // An empty piece is a picture shape that showed nothing.
            if (!bytes.isEmpty()) {
                shape.picture = store.load(bytes);
                ok = ok && shape.picture != 0;
            }
        }
        shapes.push_back(std::move(shape));
    }
    if (ok)
        return shapes;
    for (const ShapeRecord& shape : shapes)
        if (holdsPicture(shape))
            store.release(shape.picture);
    return std::nullopt;
}

void replaceShapes(BoardDocument& document, const std::vector<ShapeRecord>& shapes)
{
    unloadShapePictures(document);
    document.shapeList.clear();
    document.selectedShape = 0;
    for (const ShapeRecord& shape : shapes)
        document.addShape(shape, PictureHold::Adopt);
}

} // namespace

bool readDraftShapes(BoardDocument& document, const DraftContents& contents)
{
    const auto shapes = loadDraftShapes(document.pictures, contents);
    if (!shapes)
        return false;
    replaceShapes(document, *shapes);
    return true;
}

bool loadDraft(AnimationFileHost& host, const QString& path)
{
    CoreGlobals& core = host.core();
    BoardGlobals& board = host.board();
    const auto fail = [&core](const char* why, const QString& detail = {}) {
        qCWarning(lcExport) << "draft not opened:" << why << detail;
        core.prompts->message(kOpenFailed, QString(), PromptIcon::Warning);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("unreadable", file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail("unreadable", file.errorString());
    file.close();

    const std::optional<DraftContents> contents = parseDraft(bytes);
    if (!contents)
        return fail("damaged", path);
    QSize firstSize;
    if (!contents->frames.empty()) {
        const FrameRecord& first = contents->frames.front();
        const std::optional<QImage> picture = decodePicture(contents->picturePart.mid(first.offset, first.length));
        if (!picture)
            return fail("frame 1 is no picture", path);
        firstSize = picture->size();
    }
    // The shapes' pictures are loaded before anything is replaced, and the shapes put in
    // place only once the frames are.
    const auto shapes = loadDraftShapes(board.document.pictures, *contents);
    if (!shapes)
        return fail("a shape picture is no picture", path);
    if (!contents->frames.empty() && !core.frameStore.replaceContents(contents->picturePart, contents->frames)) {
        for (const ShapeRecord& shape : *shapes)
            if (holdsPicture(shape))
                board.document.pictures.release(shape.picture);
        return fail("frame store not replaced", core.frameStore.errorText());
    }
    if (!contents->frames.empty()) {
        core.currentFrame = 0;
        refreshFrameMarks(core.frameStore, host.frameView(), true);
        board.canvases.mainBoard.resize(firstSize.width(), firstSize.height());
        resizeWorkBoards(board.canvases);
    }
    // After the rows: a row the list makes current on its own puts its frame under the
    // shapes, and the draft's shapes (its own frame background among them) replace that.
    replaceShapes(board.document, *shapes);
    if (!contents->frames.empty())
        showFramePicture(core.frameStore, board.canvases, 1);
    if (!board.document.shapeList.isEmpty())
        redrawShapes(board.document, board.canvases);
    notifyMainBoardChanged(board.canvases);
    return true;
}

void saveDraft(AnimationFileHost& host)
{
    CoreGlobals& core = host.core();
    if (core.frameStore.count() == 0 && host.board().document.shapeList.isEmpty()) {
        core.prompts->message(QStringLiteral("没有可保存的图形或帧"), QStringLiteral("错误："), PromptIcon::Critical);
        return;
    }
    if (core.longLoopRunning)
        return; // a save or another long loop is letting events through
    QString path;
    if (!core.commonDialog->showFileDialog(FileDialogKind::save, QStringLiteral("动画格式(*.cg)|*.cg"), path,
                                           QStringLiteral("cg"), QStringLiteral("保存")))
        return;
    QString why;
    switch (writeDraft(host, path, &why)) {
    case DraftWriteResult::written:
        core.prompts->message(QStringLiteral("保存完毕！"), QString(), PromptIcon::Information);
        break;
    case DraftWriteResult::noFrameStore:
        core.prompts->message(QStringLiteral("没有制作的动画可保存"), QString(), PromptIcon::Warning);
        break;
    case DraftWriteResult::tooLarge:
        core.prompts->message(QStringLiteral("帧数据超过 2 GB，草稿文件装不下，未保存。"), QString(),
                              PromptIcon::Warning);
        break;
    case DraftWriteResult::unreadableFrame:
        core.prompts->message(QStringLiteral("草稿未保存：%1。").arg(why), QString(), PromptIcon::Warning);
        break;
    case DraftWriteResult::failed:
        core.prompts->message(QStringLiteral("草稿保存失败：%1").arg(why), QString(), PromptIcon::Warning);
        break;
    case DraftWriteResult::stopped:
        break;
    }
}

void openDraft(AnimationFileHost& host)
{
    CoreGlobals& core = host.core();
    if (core.longLoopRunning)
        return;
    QString path;
    if (!core.commonDialog->showFileDialog(FileDialogKind::open, QStringLiteral("草稿文件(*.cg)|*.cg"), path,
                                           QStringLiteral("cg"), QStringLiteral("打开")))
        return;
    loadDraft(host, path);
}
