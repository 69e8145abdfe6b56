// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/draft_file.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "board/render.h"
#include "codec/picture.h"
#include "codec/picture_whole.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "export/animation_file_host.h"
#include "export/frame_feed.h"
#include "export/frames_out.h"
#include "export/job_files.h"
#include "platform/log.h"
#include "platform/write_failure.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

namespace {

const QString kOpenFailed = QStringLiteral("打开失败！请确定文件是否正确。");
// Picture bytes written between two looks at the stop request.
constexpr qint64 kWriteSlice = qint64(4) << 20;

// The picture of a "图片" shape as BMP bytes at the picture's own size.
QByteArray shapePictureBmp(const PictureStore& pictures, Canvas& scratch, const ShapeRecord& shape)
{
    const QImage* picture = pictures.picture(shape.picture);
    if (!picture || picture->isNull())
        return {};
    scratch.resize(picture->width(), picture->height());
    scratch.drawPicture(*picture, 0, 0, picture->width(), picture->height());
    return encodeBmp(scratch.image());
}

} // namespace

QByteArray buildDraftShapes(const ShapeList& shapes, const PictureStore& pictures, Canvas& scratch)
{
    QByteArray text;
    QByteArray pictureBytes;
    int pictureShapes = 0;
    for (const ShapeRecord& shape : shapes) {
        int number = 0;
        if (shape.kind == kKindPicture) {
            number = ++pictureShapes;
            pictureBytes += shapePictureBmp(pictures, scratch, shape);
            pictureBytes += kDraftPictureEnd;
        }
        text += encodeShapeRecord(shape, number);
    }
    return text + kDraftPicturesMarker + pictureBytes;
}

QByteArray buildDraftShapes(const BoardDocument& document, WorkBoards& canvases)
{
    return buildDraftShapes(document.shapeList, document.pictures, canvases.scratchBoard);
}

DraftWriteResult takeDraftSource(FrameStore& store, const BoardDocument& document, WorkBoards& canvases,
                                 DraftSource& source)
{
    settleFrameShowing(canvases); // the shapes as the board is to show them
    if (store.path().isEmpty() || !QFileInfo(store.path()).isFile())
        return DraftWriteResult::noFrameStore;
    qint64 pictureBytes = 0;
    for (int i = 1; i <= store.count(); ++i)
        pictureBytes += store.frame(i).length + kFrameSeparatorSize;
    // The table's offsets are 32-bit.
    if (pictureBytes > std::numeric_limits<qint32>::max())
        return DraftWriteResult::tooLarge;
    source.frames = store.snapshot();
    source.shapes = document.shapeList;
    source.pictures = document.pictures;
    source.scratch = canvases.scratchBoard;
    return DraftWriteResult::written;
}

DraftWriteResult writeDraftFile(DraftSource& source, const QString& path, QString* error, JobContext* job)
{
    const auto stopped = [job] { return job && job->stopRequested(); };
    const std::vector<FrameRecord>& frames = source.frames.frameList();
    // The frames' blocks go into the draft in the store's order with no unused bytes
    // between them (a store that gave deleted frames' space back has holes there).
    std::vector<size_t> inFileOrder(frames.size());
    std::iota(inFileOrder.begin(), inFileOrder.end(), size_t(0));
    std::stable_sort(inFileOrder.begin(), inFileOrder.end(),
                     [&frames](size_t a, size_t b) { return frames[a].offset < frames[b].offset; });
    std::vector<qint64> draftOffset(frames.size(), 0);
    qint64 pictureBytes = 0;
    for (const size_t k : inFileOrder) {
        draftOffset[k] = pictureBytes;
        pictureBytes += frames[k].length + kFrameSeparatorSize;
    }
    if (pictureBytes > std::numeric_limits<qint32>::max())
        return DraftWriteResult::tooLarge;

    QByteArray table;
    for (size_t k = 0; k < frames.size(); ++k) {
        FrameRecord record = frames[k];
        record.offset = draftOffset[k];
        const auto group = encodeFrameTable({record});
        if (!group)
            return DraftWriteResult::tooLarge;
        table += *group;
    }
    if (frames.empty())
        table = QByteArray(kFrameSeparator, kFrameSeparatorSize);
    if (job) {
        job->setMaximum(pictureBytes + table.size() + 1);
        job->setProgress(0);
    }

    QString why;
    const auto failed = [&](const QString& reason) {
        qCWarning(lcExport) << "draft not written:" << path << reason;
        if (error)
            *error = reason;
        return DraftWriteResult::failed;
    };
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    // Everything goes through the descriptor: the file device's own buffer stays empty.
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    const int fd = out.handle();
    if (fd < 0)
        return failed(QStringLiteral("the file has no descriptor"));
    for (const size_t k : inFileOrder) {
        if (stopped())
            return DraftWriteResult::stopped;
        const int n = int(k) + 1;
        // The pictures go in as stored: only their structure is looked at, not decoded.
        const std::optional<QByteArray> picture = source.frames.readFramePicture(n);
        if (!picture || picture->size() != frames[k].length || !pictureIsWhole(*picture))
            return failed(unusableFrameText(n));
        for (qint64 at = 0; at < picture->size(); at += kWriteSlice) {
            if (stopped())
                return DraftWriteResult::stopped;
            const qint64 slice = std::min(kWriteSlice, picture->size() - at);
            if (!writeAllTo(fd, picture->constData() + at, slice, why))
                return failed(why);
            if (job)
                job->advance(slice);
        }
        if (!writeAllTo(fd, kFrameSeparator, kFrameSeparatorSize, why))
            return failed(why);
        if (job)
            job->advance(kFrameSeparatorSize);
    }
    if (stopped())
        return DraftWriteResult::stopped;
    if (!source.shapes.isEmpty())
        table += kDraftShapesMarker + buildDraftShapes(source.shapes, source.pictures, source.scratch);
    if (!writeAllTo(fd, table.constData(), table.size(), why))
        return failed(why);
    if (stopped())
        return DraftWriteResult::stopped;
    if (!out.commit())
        return failed(out.errorString());
    if (job)
        job->setProgress(pictureBytes + table.size() + 1);
    return DraftWriteResult::written;
}

DraftWriteResult writeDraft(AnimationFileHost& host, const QString& path, QString* error)
{
    DraftSource source;
    const DraftWriteResult taken =
        takeDraftSource(host.frames().frameStore, host.boardDocument(), host.canvases(), source);
    if (taken != DraftWriteResult::written)
        return taken;
    return writeDraftFile(source, path, error);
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

// A draft's shapes with their pictures decoded (on the worker); they get their numbers in
// the picture store on the window's thread.
struct DecodedShape {
    ShapeRecord shape;
    QImage picture; // null: no picture
};

std::optional<std::vector<DecodedShape>> decodeDraftShapes(const DraftContents& contents, JobContext& job)
{
    std::vector<DecodedShape> shapes;
    for (const DraftShape& draft : contents.shapes) {
        if (job.stopRequested())
            return std::nullopt;
        DecodedShape decoded{draft.shape, {}};
        if (draft.pictureNumber > 0) {
            const QByteArray& bytes = contents.pictures[size_t(draft.pictureNumber - 1)];
            // An empty piece is a picture shape that showed nothing.
            if (!bytes.isEmpty()) {
                std::optional<QImage> picture = decodePicture(bytes);
                if (!picture || picture->isNull())
                    return std::nullopt;
                decoded.picture = std::move(*picture);
            }
        }
        shapes.push_back(std::move(decoded));
    }
    return shapes;
}

// The one message a save ends with.
void reportDraftSave(CoreServices& services, DraftWriteResult result, const QString& why)
{
    switch (result) {
    case DraftWriteResult::written:
        services.prompts->message(QStringLiteral("保存完毕！"), QString(), PromptIcon::Information);
        break;
    case DraftWriteResult::noFrameStore:
        services.prompts->message(QStringLiteral("没有制作的动画可保存"), QString(), PromptIcon::Warning);
        break;
    case DraftWriteResult::tooLarge:
        services.prompts->message(QStringLiteral("帧数据超过 2 GB，草稿文件装不下，未保存。"), QString(),
                                  PromptIcon::Warning);
        break;
    case DraftWriteResult::failed:
        services.prompts->message(QStringLiteral("草稿保存失败：%1").arg(writeFailureReason(why)), QString(),
                                  PromptIcon::Warning);
        break;
    case DraftWriteResult::stopped:
        break;
    }
}

struct DraftOpening {
    bool replacing = false; // the store was emptied for the draft's frames
    bool damaged = false;   // the draft is no draft, or cannot be read
};

JobResult openDraftWork(JobContext& job, AnimationFileHost& host, const QString& path, DraftOpening& run)
{
    const auto damaged = [&run, &path](const char* why, const QString& detail = {}) {
        qCWarning(lcExport) << "draft not opened:" << why << path << detail;
        run.damaged = true;
        return JobResult::failed(kOpenFailed);
    };
    // 进度条1 in three parts of the file's size: reading, digesting the pictures, storing them.
    qint64 fileSize = 0;
    QString why;
    std::optional<QByteArray> bytes = readFileInSlices(job, path, &why, [&](qint64 done, qint64 total) {
        if (fileSize == 0) {
            fileSize = std::max<qint64>(total, 1);
            job.setMaximum(3 * fileSize);
        }
        job.setProgress(done);
    });
    if (job.stopRequested())
        return JobResult::stopped();
    if (!bytes)
        return damaged("unreadable", why);
    fileSize = std::max<qint64>(bytes->size(), 1);
    job.setMaximum(3 * fileSize);
    job.setProgress(fileSize);
    std::optional<DraftContents> contents = parseDraft(*bytes, [&](qint64 digested) {
        job.setProgress(fileSize + digested);
        return !job.stopRequested();
    });
    if (job.stopRequested())
        return JobResult::stopped();
    if (!contents)
        return damaged("damaged");
    bytes.reset(); // the picture part is a copy of its own
    job.setProgress(2 * fileSize);

    const std::vector<FrameRecord>& frames = contents->frames;
    QSize firstSize;
    if (!frames.empty()) {
        const FrameRecord& first = frames.front();
        const std::optional<QImage> picture =
            decodePicture(QByteArray::fromRawData(contents->picturePart.constData() + first.offset, first.length));
        if (!picture)
            return damaged("frame 1 is no picture");
        firstSize = picture->size();
    }
    std::optional<std::vector<DecodedShape>> shapes = decodeDraftShapes(*contents, job);
    if (job.stopRequested())
        return JobResult::stopped();
    if (!shapes)
        return damaged("a shape picture is no picture");

    FrameDocument& frameDoc = host.frames();
    WorkBoards& canvases = host.canvases();
    BoardDocument& boardDoc = host.boardDocument();
    FrameStore& store = frameDoc.frameStore;
    // The frames go into the emptied store in the order of their blocks, so that each
    // keeps the offset the draft gave it; the list takes the draft's order at the end.
    std::vector<size_t> inFileOrder(frames.size());
    std::iota(inFileOrder.begin(), inFileOrder.end(), size_t(0));
    std::stable_sort(inFileOrder.begin(), inFileOrder.end(),
                     [&frames](size_t a, size_t b) { return frames[a].offset < frames[b].offset; });
    if (!frames.empty()) {
        BoardMemory memory = boardMemory(firstSize);
        const bool emptied = job.onWindow([&] {
            store.clearFrameStore();
            run.replacing = true;
            frameDoc.currentFrame = 0;
            refreshFrameMarks(store, host.frameView(), true); // no rows left
            resizeBoards(canvases, firstSize, std::move(memory));
        });
        if (!emptied)
            return JobResult::stopped();
        FrameFeed feed(job, store, host.frameView());
        for (const size_t k : inFileOrder) {
            const FrameRecord& r = frames[k];
            const QByteArray picture = QByteArray::fromRawData(contents->picturePart.constData() + r.offset, r.length);
            if (!feed.add(picture, r.delayMs, r.digest, r.length + kFrameSeparatorSize))
                break;
        }
        feed.flush();
        if (feed.failed())
            return JobResult::failed(feed.failure());
        if (job.stopRequested())
            return JobResult::stopped();
    }
    const bool placed = job.onWindow([&] {
        if (!frames.empty()) {
            if (store.count() == int(frames.size())) {
                const std::vector<FrameRecord> stored = store.frameList();
                for (size_t k = 0; k < inFileOrder.size(); ++k)
                    store.changeFrame(int(inFileOrder[k]) + 1) = stored[k];
            }
            refreshFrameMarks(store, host.frameView(), true);
        }
        // After the rows: a row the list makes current on its own puts its frame under
        // the shapes, and the draft's shapes (its own frame background among them)
        // replace that.
        std::vector<ShapeRecord> records;
        for (DecodedShape& decoded : *shapes) {
            if (!decoded.picture.isNull())
                decoded.shape.picture = boardDoc.pictures.add(decoded.picture);
            records.push_back(decoded.shape);
        }
        replaceShapes(boardDoc, records);
        if (!frames.empty())
            showFramePicture(store, canvases, 1);
        if (!boardDoc.shapeList.isEmpty())
            redrawShapes(boardDoc, canvases);
        notifyMainBoardChanged(canvases);
    });
    if (!placed)
        return JobResult::stopped();
    job.setProgress(3 * fileSize);
    return JobResult::done();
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

bool startDraftSave(AnimationFileHost& host, const QString& path)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    if (framesBusyFor(services))
        return false;
    host.stopRecording();
    auto source = std::make_shared<DraftSource>();
    const DraftWriteResult taken = takeDraftSource(frameDoc.frameStore, host.boardDocument(), host.canvases(), *source);
    if (taken != DraftWriteResult::written) {
        reportDraftSave(services, taken, QString());
        return false;
    }
    auto outcome = std::make_shared<std::pair<DraftWriteResult, QString>>(DraftWriteResult::stopped, QString());
    JobOrder order;
    order.what = QStringLiteral("保存草稿");
    order.maximum = std::max<qint64>(1, qint64(source->frames.count()));
    order.frames = &frameDoc.frameStore;
    order.work = [source, path, outcome](JobContext& job) {
        outcome->first = writeDraftFile(*source, path, &outcome->second, &job);
        switch (outcome->first) {
        case DraftWriteResult::written:
            return JobResult::done();
        case DraftWriteResult::stopped:
            return JobResult::stopped();
        default:
            return JobResult::failed(outcome->second);
        }
    };
    order.finished = [&services, outcome](const JobResult& result) {
        if (result.outcome != JobOutcome::stopped)
            reportDraftSave(services, outcome->first, outcome->second);
    };
    return services.jobs.start(std::move(order));
}

bool loadDraft(AnimationFileHost& host, const QString& path)
{
    CoreServices& services = host.services();
    if (framesBusyFor(services))
        return false;
    host.stopRecording();
    const auto run = std::make_shared<DraftOpening>();
    JobOrder order;
    order.what = QStringLiteral("打开草稿");
    order.maximum = 0;
    order.frames = &host.frames().frameStore;
    order.work = [&host, path, run](JobContext& job) { return openDraftWork(job, host, path, *run); };
    order.finished = [&host, run](const JobResult& result) {
        if (run->replacing && !result.ok())
            showReplacedFrames(host);
        if (result.outcome == JobOutcome::failed)
            host.services().prompts->message(result.reason, QString(), PromptIcon::Warning);
    };
    return services.jobs.start(std::move(order));
}

void saveDraft(AnimationFileHost& host)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    if (frameDoc.frameStore.count() == 0 && host.boardDocument().shapeList.isEmpty()) {
        services.prompts->message(QStringLiteral("没有可保存的图形或帧"), QStringLiteral("错误："),
                                  PromptIcon::Critical);
        return;
    }
    if (framesBusyFor(services))
        return;
    QString path;
    if (!services.commonDialog->showFileDialog(FileDialogKind::save, QStringLiteral("动画格式(*.cg)|*.cg"), path,
                                               QStringLiteral("cg"), QStringLiteral("保存")))
        return;
    startDraftSave(host, path);
}

void openDraft(AnimationFileHost& host)
{
    CoreServices& services = host.services();
    if (framesBusyFor(services))
        return;
    QString path;
    if (!services.commonDialog->showFileDialog(FileDialogKind::open, QStringLiteral("草稿文件(*.cg)|*.cg"), path,
                                               QStringLiteral("cg"), QStringLiteral("打开")))
        return;
    loadDraft(host, path);
}
