// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/frame_display.h"

#include "board/board_state.h"
#include "board/render.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_list_view.h"
#include "platform/executor.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <mutex>

// The frames asked to be shown on one board, in the order asked, and the thread that
// reads and decodes them. Asks are made, taken and put in place on the window's thread;
// the thread only fills in their pictures.
class FrameShowing {
public:
    enum class Kind {
        underShapes,  // the frame background shape, the board redrawn
        wholePicture, // the board's picture without the shapes
        cleared,      // the board lets go of its picture (nothing to read)
    };

    FrameShowing() = default;
    ~FrameShowing()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.wait();
    }
    FrameShowing(const FrameShowing&) = delete;
    FrameShowing& operator=(const FrameShowing&) = delete;

    void ask(Kind kind, FrameStore* store, BoardDocument* document, WorkBoards& canvases, int n)
    {
        auto asked = std::make_shared<Ask>();
        asked->kind = kind;
        asked->n = n;
        asked->store = store;
        asked->document = document;
        asked->canvases = &canvases;
        if (store)
            asked->storeLife = store->life().watch();
        if (document)
            asked->documentLife = document->life.watch();
        asked->canvasesLife = canvases.life.watch();
        bool nothingToRead = false;
        {
            const std::lock_guard lock(mutex_);
            // A later ask of the same kind leaves the board as the earlier one would have
            // left it together with it: the earlier one goes.
            const auto sameKind = [kind](const std::shared_ptr<Ask>& a) {
                return kind == Kind::underShapes ? a->kind == Kind::underShapes : a->kind != Kind::underShapes;
            };
            std::erase_if(asks_, sameKind);
            prepare(*asked);
            nothingToRead = asked->state == Ask::State::ready;
            asks_.push_back(asked);
            if (!worker_.valid())
                worker_ = runDedicated("frame reader", [this] { run(); });
        }
        wake_.notify_all();
        // Nothing to read (a frame that does not exist, the board cleared): in place at
        // once when nothing asked before it is still being read.
        if (nothingToRead)
            takeReady();
    }

    bool pending()
    {
        const std::lock_guard lock(mutex_);
        return !asks_.empty();
    }

    void settle()
    {
        while (std::shared_ptr<Ask> front = waitForFront())
            place(*front, true);
    }

    // Puts in place the asks at the front whose pictures are ready.
    void takeReady()
    {
        if (placing_)
            return;
        placing_ = true;
        while (std::shared_ptr<Ask> front = readyFront())
            if (!place(*front, false))
                break;
        placing_ = false;
    }

private:
    struct Ask {
        Kind kind = Kind::cleared;
        int n = 0;
        // Where the frame comes from and goes, each watched: an ask whose store, document or
        // board has gone by the time it is put in place is dropped.
        FrameStore* store = nullptr;
        BoardDocument* document = nullptr;
        WorkBoards* canvases = nullptr;
        std::weak_ptr<const void> storeLife, documentLife, canvasesLife;
        bool targetGone() const
        {
            return (store && storeLife.expired()) || (document && documentLife.expired()) || canvasesLife.expired();
        }
        // What the thread reads, and what the store was like when it was asked for.
        std::shared_ptr<ByteFile> file;
        qint64 offset = 0;
        qint64 length = 0;
        quint64 blockChanges = 0;
        bool exists = false;
        enum class State { waiting, reading, ready } state = State::waiting;
        std::optional<QImage> picture;
    };

    // Under the lock, on the window's thread: what the thread is to read for `a`.
    void prepare(Ask& a)
    {
        a.picture.reset();
        a.exists = a.kind != Kind::cleared && a.store && a.n >= 1 && a.n <= a.store->count();
        a.state = a.exists ? Ask::State::waiting : Ask::State::ready;
        if (!a.exists)
            return;
        const FrameRecord& r = a.store->frame(a.n);
        a.offset = r.offset;
        a.length = r.length;
        a.blockChanges = a.store->blockChanges();
        const bool sameStore = !fileStore_.owner_before(a.storeLife) && !a.storeLife.owner_before(fileStore_);
        if (!file_ || !sameStore || fileChanges_ != a.blockChanges) {
            file_ = std::make_shared<ByteFile>(a.store->readerForThread());
            fileStore_ = a.storeLife;
            fileChanges_ = a.blockChanges;
        }
        a.file = file_;
    }

    std::shared_ptr<Ask> readyFront()
    {
        const std::lock_guard lock(mutex_);
        if (asks_.empty() || asks_.front()->state != Ask::State::ready)
            return nullptr;
        std::shared_ptr<Ask> front = asks_.front();
        asks_.pop_front();
        return front;
    }

    std::shared_ptr<Ask> waitForFront()
    {
        std::unique_lock lock(mutex_);
        if (asks_.empty())
            return nullptr;
        std::shared_ptr<Ask> front = asks_.front();
        ready_.wait(lock, [&] { return front->state == Ask::State::ready; });
        asks_.pop_front();
        return front;
    }

    // On the window's thread. An ask whose store, document or board has gone is dropped.
    // False when the ask went back to be read again (the store's
    // blocks changed while it was read); `now` reads and decodes it here instead.
    bool place(Ask& a, bool now)
    {
        if (a.targetGone())
            return true;
        std::optional<QImage> picture;
        if (a.exists) {
            FrameStore& store = *a.store;
            const bool same = store.blockChanges() == a.blockChanges && a.n <= store.count()
                              && store.frame(a.n).offset == a.offset && store.frame(a.n).length == a.length;
            if (same && a.picture) {
                picture = std::move(a.picture);
            } else if (!same && !now) {
                {
                    const std::lock_guard lock(mutex_);
                    prepare(a);
                    asks_.push_front(std::make_shared<Ask>(std::move(a)));
                }
                wake_.notify_all();
                return false;
            } else {
                // Read here: a frame the store cannot read is reported as the store reports it.
                const std::optional<QByteArray> bytes = store.readFramePicture(a.n);
                if (!bytes && a.kind == Kind::wholePicture)
                    return true; // the board keeps what it shows
                picture = bytes ? decodePicture(*bytes) : std::nullopt;
            }
        }
        WorkBoards& canvases = *a.canvases;
        switch (a.kind) {
        case Kind::underShapes: {
            BoardDocument& document = *a.document;
            ShapeRecord shape;
            shape.kind = kKindPicture;
            shape.points = {QPoint(0, frameBackgroundMarker)};
            shape.picture = picture ? document.pictures.add(*picture) : 0;
            const QSize size = document.pictures.size(shape.picture);
            shape.rect = Rect{0, 0, size.isValid() ? size.width() : 0, size.isValid() ? size.height() : 0};
            if (!document.shapeList.isEmpty() && isFrameBackground(document.shapeList.at(1)))
                document.removeShape(1);
            document.insertShape(1, shape, PictureHold::Adopt);
            redrawShapes(document, canvases);
            break;
        }
        case Kind::wholePicture:
            if (!a.exists)
                break;
            if (picture)
                canvases.compositeBoard.setBackgroundPicture(*picture);
            else
                canvases.compositeBoard.clearBackgroundPicture();
            canvases.compositeBoard.clear();
            canvases.mainBoard.copyAll(canvases.compositeBoard);
            notifyMainBoardChanged(canvases);
            break;
        case Kind::cleared:
            canvases.compositeBoard.clearBackgroundPicture();
            canvases.mainBoard.clearBackgroundPicture();
            canvases.mainBoard.clear();
            notifyMainBoardChanged(canvases);
            break;
        }
        return true;
    }

    // The thread: reads and decodes the first waiting ask, in turn. The picture decoded last
    // is kept for an ask of the same block (a frame asked for under the shapes and then as
    // the whole picture is decoded once).
    void run()
    {
        struct Decoded {
            std::shared_ptr<ByteFile> file; // held, so that no other descriptor takes its place
            qint64 offset = -1;
            qint64 length = -1;
            std::optional<QImage> picture;
        } last;
        std::unique_lock lock(mutex_);
        while (!stop_) {
            std::shared_ptr<Ask> next;
            for (const std::shared_ptr<Ask>& a : asks_)
                if (a->state == Ask::State::waiting) {
                    next = a;
                    break;
                }
            if (!next) {
                wake_.wait(lock);
                continue;
            }
            next->state = Ask::State::reading;
            const std::shared_ptr<ByteFile> file = next->file;
            const qint64 offset = next->offset;
            const qint64 length = next->length;
            lock.unlock();
            std::optional<QImage> picture;
            if (last.file == file && last.offset == offset && last.length == length) {
                picture = last.picture;
            } else {
                QByteArray bytes(qsizetype(length), Qt::Uninitialized);
                if (file->isOpen() && length >= 0 && file->readAt(offset, bytes.data(), length))
                    picture = decodePicture(bytes);
                last = Decoded{file, offset, length, picture};
            }
            lock.lock();
            next->picture = std::move(picture);
            next->state = Ask::State::ready;
            ready_.notify_all();
            QMetaObject::invokeMethod(
                &receiver_, [this] { takeReady(); }, Qt::QueuedConnection);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;  // an ask to read, or time to stop
    std::condition_variable ready_; // an ask was read
    std::deque<std::shared_ptr<Ask>> asks_;
    bool stop_ = false;
    bool placing_ = false;
    // The descriptor asks read through, made again when the store's blocks changed.
    std::shared_ptr<ByteFile> file_;
    std::weak_ptr<const void> fileStore_; // the store it reads, watched
    quint64 fileChanges_ = 0;
    QObject receiver_; // takes the thread's word on the window's thread
    // A thread of its own rather than the pool's: it lives as long as the board, waiting for
    // frames to read, and the window's thread waits for it in settle(), which must never
    // queue behind a save's work on the pool.
    Task<void> worker_;
};

namespace {

FrameShowing& showingOf(WorkBoards& canvases)
{
    if (!canvases.showing)
        canvases.showing = std::make_shared<FrameShowing>();
    return *canvases.showing;
}

} // namespace

void setFrameBackgroundShape(FrameStore& store, BoardDocument& document, WorkBoards& canvases, int n)
{
    showingOf(canvases).ask(FrameShowing::Kind::underShapes, &store, &document, canvases, n);
}

void showFramePicture(FrameStore& store, WorkBoards& canvases, int n)
{
    if (n < 1 || n > store.count())
        return;
    showingOf(canvases).ask(FrameShowing::Kind::wholePicture, &store, nullptr, canvases, n);
}

void settleFrameShowing(WorkBoards& canvases)
{
    if (canvases.showing)
        canvases.showing->settle();
}

bool frameShowingPending(const WorkBoards& canvases)
{
    return canvases.showing && canvases.showing->pending();
}

int showSelectedFrame(FrameDocument& frameDoc, BoardDocument& document, WorkBoards& canvases, FrameListView& view)
{
    const int row = view.currentRow();
    if (row < 0 || row + 1 > frameDoc.frameStore.count())
        return 0; // no row, or a row left from before a recording
    frameDoc.currentFrame = row + 1;
    setFrameBackgroundShape(frameDoc.frameStore, document, canvases, frameDoc.currentFrame);
    view.setStatusText(QStringLiteral("当前帧：%1").arg(frameDoc.currentFrame));
    return frameDoc.currentFrame;
}

QByteArray boardPictureForFrame(BoardState& board)
{
    settleFrameShowing(board.canvases);
    if (board.overlay.handlesDrawn) {
        redrawShapes(board.document, board.canvases);
        board.overlay.handlesDrawn = false;
    }
    return encodeBmp(board.canvases.mainBoard.image());
}

void clearBoardPicture(WorkBoards& canvases)
{
    showingOf(canvases).ask(FrameShowing::Kind::cleared, nullptr, nullptr, canvases, 0);
}
