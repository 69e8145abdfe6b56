// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/effect_run.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "effects/effect_picture_size.h"
#include "effects/effects_host.h"
#include "effects/effects_log.h"
#include "platform/text_number.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

int selectedFrameRow(EffectsHost& host)
{
    const FrameListView& view = host.frameView();
    const int row = view.currentRow();
    const int rows = std::min(view.rowCount(), host.frames().frameStore.count());
    return row >= 0 && row < rows ? row : -1;
}

Placement resolveEffectPlacement(EffectsHost& host, const QString& comboText)
{
    const Placement placement = resolvePlacement(comboText, selectedFrameRow(host), host.frames().frameStore.count());
    if (placement.refused())
        host.services().prompts->message(placement.refusal);
    return placement;
}

bool framesFree(EffectsHost& host)
{
    CoreServices& services = host.services();
    const bool jobRuns = services.jobs.busy();
    // A job says in the status bar what it does; a recording, a playback, or a save that
    // is no job yet, with the message.
    if (framesBusyFor(services)) {
        if (!jobRuns)
            services.prompts->message(QStringLiteral("录制、播放或保存时不能添加效果帧"));
        return false;
    }
    if (!host.recordingOrPlaying())
        return true;
    services.prompts->message(QStringLiteral("录制、播放或保存时不能添加效果帧"));
    return false;
}

namespace {

// A number of milliseconds read from a box, whole, as large as it was typed.
QString typedMilliseconds(double ms, const QString& typed)
{
    return std::isfinite(ms) ? QString::number(std::trunc(ms), 'f', 0) : typed.trimmed();
}

} // namespace

bool stepTimeUsable(EffectsHost& host, const Placement& placement, const QString& typedMs, qint64 frames)
{
    // Worked out on the number as typed: cut to an int first, a time past the int range
    // would be shared out as a shorter one.
    const double typed = textToReal(typedMs);
    const double stepMs = std::trunc(typed / double(std::max<qint64>(frames, 1)));
    if (stepMs > kMaxEffectStepMs) {
        const QString shown = typedMilliseconds(typed, typedMs);
        host.services().prompts->message(
            frames > 1
                ? QStringLiteral("显示速度 %1 毫秒分成 %2 帧，每帧超过了最长的 %3 毫秒，没有添加。")
                      .arg(shown)
                      .arg(frames)
                      .arg(kMaxEffectStepMs)
                : QStringLiteral("每帧 %1 毫秒超过了最长的 %2 毫秒，没有添加。").arg(shown).arg(kMaxEffectStepMs));
        return false;
    }
    if (stepMs > 0 || (stepMs == 0 && placement.mode != PlacementMode::layOver))
        return true;
    host.services().prompts->message(QStringLiteral("请输入大于0的毫秒数"));
    return false;
}

namespace {

// Megabytes for a message, rounded up.
qint64 megabytes(qint64 bytes)
{
    return (std::max<qint64>(bytes, 0) + (1 << 20) - 1) >> 20;
}

} // namespace

QString effectPlanRefusal(const EffectPlan& plan, std::optional<qint64> freeBytes)
{
    if (plan.framesAdded > kMaxEffectFrames)
        return plan.countCut
                   ? QStringLiteral("这次要添加的帧超过了一次最多可添加的 %1 帧，没有添加。").arg(kMaxEffectFrames)
                   : QStringLiteral("这次要添加 %1 帧，超过了一次最多可添加的 %2 帧，没有添加。")
                         .arg(plan.framesAdded)
                         .arg(kMaxEffectFrames);
    if (plan.bytes > kMaxEffectBytes)
        return QStringLiteral("这次要添加约 %1 MB 的帧数据，超过了一次最多可添加的 %2 MB，没有添加。")
            .arg(megabytes(plan.bytes))
            .arg(megabytes(kMaxEffectBytes));
    if (freeBytes && plan.bytes > *freeBytes)
        return QStringLiteral("这次要添加约 %1 MB 的帧数据，帧文件所在的磁盘只剩 %2 MB 可用，没有添加。")
            .arg(megabytes(plan.bytes))
            .arg(std::max<qint64>(*freeBytes, 0) >> 20);
    return {};
}

bool effectPlanAllowed(EffectsHost& host, const EffectPlan& plan)
{
    const QString store = host.frames().frameStore.path();
    std::optional<qint64> freeBytes;
    if (!store.isEmpty()) {
        const QStorageInfo disk(QFileInfo(store).absolutePath());
        if (disk.isValid())
            freeBytes = disk.bytesAvailable();
    }
    const QString refusal = effectPlanRefusal(plan, freeBytes);
    if (refusal.isEmpty())
        return true;
    host.services().prompts->message(refusal);
    return false;
}

namespace {

// The rows follow the store after a change of frame `frame` (0: the last one): one row per
// frame, the changed frame's row showing its number, delay and mark. Rows an insertion
// moved down keep what they showed until the run's end rewrites every row.
void rowsFollow(FrameStore& store, FrameListView& view, int frame)
{
    const int rows = view.rowCount();
    for (int row = rows; row < store.count(); ++row)
        view.appendRow(QString::number(row + 1));
    for (int row = rows; row > store.count(); --row)
        view.removeLastRow();
    // The marks (and the panel's "帧数：" text) as the frames now are.
    refreshFrameMarks(store, view, false);
    const int n = frame > 0 ? frame : store.count();
    if (n >= 1 && n <= store.count()) {
        const FrameRecord& record = store.frame(n);
        view.setRow(n - 1, QString::number(n), QString::number(record.delayMs), QString::number(record.mark));
    }
}

} // namespace

EffectRun::EffectRun(JobContext& job, FrameStore& store, FrameListView& view, FrameStore::ErrorReporter storeReporter)
    : job_(job), store_(store), view_(view), storeReporter_(std::move(storeReporter))
{
}

bool EffectRun::apply(const std::function<bool()>& change, int frame)
{
    if (stopping())
        return false;
    bool changed = false;
    QString failed;
    const bool ran = job_.onWindow([&] {
        // A failed write is the run's to tell, once, when it ends: the store tells no one
        // meanwhile.
        store_.setErrorReporter([&failed](const QString& message) {
            if (failed.isEmpty())
                failed = message;
        });
        changed = change();
        store_.setErrorReporter(storeReporter_);
        rowsFollow(store_, view_, frame);
    });
    if (!failed.isEmpty())
        fail(failed);
    return ran && changed;
}

void EffectRun::fail(const QString& reason)
{
    if (failure_.isEmpty())
        failure_ = reason.isEmpty() ? QStringLiteral("添加效果帧失败") : reason;
}

bool startEffectRun(EffectsHost& host, qint64 maximum, std::function<void(EffectRun&)> work, EffectEnded ended)
{
    CoreServices& services = host.services();
    FrameDocument& frameDoc = host.frames();
    FrameStore& store = frameDoc.frameStore;
    FrameListView& view = host.frameView();
    FrameStore::ErrorReporter reporter = host.storeErrorReporter();
    JobOrder order;
    order.what = kEffectRunWhat;
    order.maximum = std::max<qint64>(maximum, 1);
    order.frames = &store;
    order.work = [&store, &view, reporter = std::move(reporter), work = std::move(work)](JobContext& job) {
        EffectRun run(job, store, view, reporter);
        work(run);
        if (!run.failure().isEmpty())
            return JobResult::failed(run.failure());
        return run.stopRequested() ? JobResult::stopped() : JobResult::done();
    };
    order.finished = [&host, ended = std::move(ended)](const JobResult& result) {
        if (!result.ok())
            qCInfo(lcEffects) << "effect run" << (result.outcome == JobOutcome::stopped ? "stopped" : "failed:")
                              << result.reason;
        finishEffectRun(host, result);
        if (ended)
            ended(result.outcome);
    };
    return services.jobs.start(std::move(order));
}

Canvas makeWorkBoard(const Canvas& board)
{
    Canvas copy = board;
    copy.clearBackgroundPicture();
    return copy;
}

bool textEffectAllowed(EffectsHost& host, const QString& text)
{
    if (!framesFree(host))
        return false;
    if (!text.isEmpty())
        return true;
    host.services().prompts->message(QStringLiteral("输入要添加打字效果的文本"), {}, PromptIcon::Warning);
    return false;
}

Canvas makeTextBoard(const Canvas& board, const QString& fontSize, const QString& fontName)
{
    Canvas copy = makeWorkBoard(board);
    CanvasFont font = copy.font();
    font.size = textToInt(fontSize);
    font.name = fontName;
    copy.setFont(font);
    return copy;
}

void finishEffectRun(EffectsHost& host, const JobResult& result)
{
    // Blocks written for frames the run did not get to put in (it stopped or failed) go back.
    host.frames().frameStore.dropUnrecordedBlocks();
    refreshFrameMarks(host.frames().frameStore, host.frameView(), true);
    // The run may have drawn over the selected frame, or put other frames in its row:
    // the board shows that row's frame as it is now.
    // So does 延迟框: a lay-over run may have changed that frame's delay, and the text
    // effects take their delay from the box.
    if (showSelectedFrame(host.frames(), host.boardDocument(), host.canvases(), host.frameView()) != 0)
        host.showSelectedFrameDelay();
    switch (result.outcome) {
    case JobOutcome::done:
        host.services().prompts->message(QStringLiteral("添加完毕"), {}, PromptIcon::Information);
        break;
    case JobOutcome::failed:
        host.services().prompts->message(result.reason);
        break;
    case JobOutcome::stopped:
        break;
    }
}

namespace {

// Picture files larger than this are no picture the decoder would take.
constexpr qint64 kMaxPictureFileBytes = qint64(512) * 1024 * 1024;
// A picture file is read in pieces of this size, the stop looked at between them.
constexpr qint64 kReadPiece = qint64(4) << 20;
// The share of a load's progress that reading the file takes; decoding takes the rest.
constexpr double kReadShare = 0.1;

// The picture's bytes as a decoder reads them: a read after a stop fails, which ends the
// decoding there, and every read says how far the decoder is.
class StoppableBuffer final : public QBuffer {
public:
    StoppableBuffer(const StopToken& stop, std::function<void(qint64 read)> told) : stop_(stop), told_(std::move(told))
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stop_.stopRequested())
            return -1;
        const qint64 read = QBuffer::readData(data, maxSize);
        if (read > 0) {
            consumed_ += read;
            if (told_)
                told_(consumed_);
        }
        return read;
    }

private:
    StopToken stop_;
    std::function<void(qint64)> told_;
    qint64 consumed_ = 0;
};

std::optional<QByteArray> readPictureFile(const QString& path, const StopToken& stop, const LoadProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcEffects) << "picture file not opened:" << path << file.errorString();
        return std::nullopt;
    }
    const qint64 size = file.size();
    if (size > kMaxPictureFileBytes) {
        qCWarning(lcEffects) << "picture file of" << size << "bytes is larger than any picture taken:" << path;
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    while (!file.atEnd() && bytes.size() <= kMaxPictureFileBytes) {
        if (stop.stopRequested())
            return std::nullopt;
        const QByteArray piece = file.read(kReadPiece);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                qCWarning(lcEffects) << "picture file not read:" << path << file.errorString();
                return std::nullopt;
            }
            break;
        }
        bytes += piece;
        if (progress && size > 0)
            progress(kReadShare * std::min(1.0, double(bytes.size()) / double(size)), 0);
    }
    if (bytes.size() > kMaxPictureFileBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QImage> loadEffectPicture(const QString& path, const StopToken& stop, const LoadProgress& progress,
                                        QString* refusal)
{
    const QString name = QFileInfo(path).fileName();
    const auto refused = [&](const QString& why) -> std::optional<QImage> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    const qint64 fileBytes = QFileInfo(path).size();
    if (const QString tooLarge = pictureTooLargeMessage(name, fileBytes, QSize()); !tooLarge.isEmpty())
        return refused(tooLarge);
    const std::optional<QByteArray> bytes = readPictureFile(path, stop, progress);
    if (!bytes)
        return refused(QStringLiteral("无法读取图片：") + name);
    if (const QString tooLarge = pictureTooLargeMessage(name, fileBytes, announcedPictureSize(*bytes));
        !tooLarge.isEmpty())
        return refused(tooLarge);
    // The checked decoding of every picture from outside, read through a buffer that the
    // stop ends.
    using namespace picturedecode;
    const qint64 total = bytes->size();
    qint64 pixels = 0; // as the header says, once it has been read
    StoppableBuffer buffer(stop, [&progress, &pixels, total](qint64 read) {
        if (progress && total > 0)
            progress(kReadShare + (1 - kReadShare) * std::min(1.0, double(read) / double(total)), pixels);
    });
    QImageReader reader;
    QString why;
    QImage image;
    if (!openReader(*bytes, buffer, reader)) {
        why = QStringLiteral("no readable BMP, JPEG, GIF, PNG or TIFF");
    } else if (const QString early = refusalBeforeDecoding(*bytes, reader.format(), reader.size()); !early.isEmpty()) {
        why = early;
    } else {
        const QSize size = reader.size();
        pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
        if (!reader.read(&image) || image.isNull())
            why = reader.errorString();
        else if (!sizeAcceptable(image.size()))
            why = QStringLiteral("size %1x%2 out of range").arg(image.width()).arg(image.height());
    }
    if (stop.stopRequested())
        return std::nullopt;
    if (!why.isEmpty()) {
        qCWarning(lcEffects) << "picture not loaded:" << path << why;
        return refused(QStringLiteral("无法读取图片：") + name);
    }
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        qCWarning(lcEffects) << "picture not loaded:" << path << "no memory to convert its pixels";
        return refused(QStringLiteral("无法读取图片：") + name);
    }
    return image;
}

QStringList effectFontNames()
{
    return {QStringLiteral("方正姚休"), QStringLiteral("仿宋_GB2312"), QStringLiteral("黑体"),
            QStringLiteral("华文新魏"), QStringLiteral("华文行楷"),    QStringLiteral("楷体_GB2312"),
            QStringLiteral("隶书"),     QStringLiteral("宋体")};
}

namespace {

QSize letterCell(int size)
{
    Canvas probe;
    CanvasFont font;
    font.name = QStringLiteral("宋体");
    font.size = size;
    probe.setFont(font);
    return probe.textExtent(QStringLiteral("a"));
}

} // namespace

int measureLetterWidth(int size)
{
    return letterCell(size).width();
}

int measureLetterHeight(int size)
{
    return letterCell(size).height();
}
