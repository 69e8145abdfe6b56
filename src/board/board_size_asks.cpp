// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_size_asks.h"

#include "board/properties.h"
#include "board/tool_options.h"
#include "platform/executor.h"
#include "platform/log.h"
#include "platform/picture_limits.h"

#include <QObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The size asked for last and the thread that makes its memory. Asks are made, taken and
// put in place on the window's thread; the thread makes the memory, and lets go of the
// pictures the boards no longer draw in (freeing a large one takes time too).
class BoardSizeAsks {
public:
    BoardSizeAsks() = default;
    ~BoardSizeAsks()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.wait();
    }
    BoardSizeAsks(const BoardSizeAsks&) = delete;
    BoardSizeAsks& operator=(const BoardSizeAsks&) = delete;

    void setMaker(BoardMemoryMaker maker)
    {
        const std::lock_guard lock(mutex_);
        maker_ = std::move(maker);
    }

    // A size too large to be made here.
    void ask(WorkBoards& canvases, QSize size)
    {
        {
            const std::lock_guard lock(mutex_);
            ++serial_;
            wanted_ = size;
            // Another size given to the board meanwhile (a GIF opened, a drag) makes this one old.
            from_ = canvases.mainBoard.size();
            pending_ = true;
            fills_[0] = canvases.mainBoard.backgroundColour();
            fills_[1] = canvases.compositeBoard.backgroundColour();
            fills_[2] = canvases.savedBoard.backgroundColour();
            made_ = BoardMemory{};
            canvases_ = &canvases;
            startWorker();
        }
        wake_.notify_all();
    }

    // A size made here: whatever was asked for before it is not wanted any more.
    void drop()
    {
        const std::lock_guard lock(mutex_);
        ++serial_;
        pending_ = false;
        made_ = BoardMemory{};
    }

    bool pending() const
    {
        const std::lock_guard lock(mutex_);
        return pending_;
    }
    QSize wanted() const
    {
        const std::lock_guard lock(mutex_);
        return wanted_;
    }

    // On the window's thread: the boards draw in `memory` from now on, at its size, and
    // the pictures they drew in go to the thread to be let go of.
    void place(WorkBoards& canvases, QSize size, BoardMemory memory, const Colour (&fills)[3])
    {
        std::vector<QImage> old;
        {
            Canvas& main = canvases.mainBoard;
            const Canvas before = main;
            old.push_back(main.takeFilledPicture(std::move(memory.main), fills[0]));
            main.copyFrom(before, 0, 0, before.width(), before.height(), 0, 0);
        }
        old.push_back(canvases.compositeBoard.takeFilledPicture(std::move(memory.composite), fills[1]));
        old.push_back(canvases.savedBoard.takeFilledPicture(std::move(memory.saved), fills[2]));
        if (canvases.mainBoard.size() != boardSizeOf(size))
            qCWarning(lcBoard) << "board memory of another size:" << size << canvases.mainBoard.size();
        letGo(std::move(old));
        notifyMainBoardChanged(canvases);
    }

    static QSize boardSizeOf(QSize size) { return Canvas::sizeFor(size.width(), size.height()); }

private:
    void startWorker()
    {
        if (!worker_.valid())
            worker_ = runDedicated("board memory", [this] { run(); });
    }

    void letGo(std::vector<QImage> pictures)
    {
        {
            const std::lock_guard lock(mutex_);
            for (QImage& p : pictures)
                leftovers_.push_back(std::move(p));
            startWorker();
        }
        wake_.notify_all();
    }

    // On the window's thread, once the thread made the memory of the size asked for last.
    void take()
    {
        BoardMemory memory;
        QSize size, from;
        Colour fills[3];
        WorkBoards* canvases = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (!pending_ || madeSerial_ != serial_ || !canvases_)
                return;
            memory = std::move(made_);
            made_ = BoardMemory{};
            size = wanted_;
            from = from_;
            std::copy(std::begin(fills_), std::end(fills_), std::begin(fills));
            canvases = canvases_;
            pending_ = false;
        }
        if (canvases->mainBoard.size() != from || memory.main.isNull() || memory.composite.isNull()
            || memory.saved.isNull()) {
            if (canvases->mainBoard.size() == from)
                qCWarning(lcBoard) << "no memory for a board of" << size;
            letGo({std::move(memory.main), std::move(memory.composite), std::move(memory.saved)});
            // The size boxes go back to the board's size.
            notifyMainBoardChanged(*canvases);
            return;
        }
        place(*canvases, size, std::move(memory), fills);
    }

    void run()
    {
        // Background work: the window's thread goes first.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 19);
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!leftovers_.empty()) {
                std::vector<QImage> pictures = std::move(leftovers_);
                leftovers_.clear();
                lock.unlock();
                pictures.clear();
                lock.lock();
                continue;
            }
            if (!pending_ || madeSerial_ == serial_) {
                wake_.wait(lock);
                continue;
            }
            const quint64 serial = serial_;
            const QSize size = wanted_;
            Colour fills[3];
            std::copy(std::begin(fills_), std::end(fills_), std::begin(fills));
            const BoardMemoryMaker make = maker_;
            lock.unlock();
            const auto abandon = [this, serial] {
                const std::lock_guard l(mutex_);
                return stop_ || serial_ != serial;
            };
            BoardMemory memory = make(size, fills, abandon);
            lock.lock();
            if (stop_ || serial_ != serial) {
                // Let go of outside the lock, as the leftovers are.
                lock.unlock();
                memory = BoardMemory{};
                lock.lock();
                continue;
            }
            made_ = std::move(memory);
            madeSerial_ = serial;
            QMetaObject::invokeMethod(
                &receiver_, [this] { take(); }, Qt::QueuedConnection);
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a size to make, pictures to let go of, or time to stop
    bool stop_ = false;
    quint64 serial_ = 0;     // counts the asks and drops
    quint64 madeSerial_ = 0; // the ask made_ was made for
    bool pending_ = false;
    QSize wanted_;
    QSize from_; // the board's size when the size was asked for
    Colour fills_[3] = {};
    WorkBoards* canvases_ = nullptr;
    BoardMemory made_;
    std::vector<QImage> leftovers_;
    BoardMemoryMaker maker_ = filledBoardMemory;
    QObject receiver_; // takes the thread's word on the window's thread
    // A thread of its own rather than the pool's: it lives as long as the board, waiting
    // for sizes to make, and runs at the lowest priority, which a pool worker must not keep.
    Task<void> worker_;
};

namespace {

BoardSizeAsks& asksOf(WorkBoards& canvases)
{
    if (!canvases.sizeAsks)
        canvases.sizeAsks = std::make_shared<BoardSizeAsks>();
    return *canvases.sizeAsks;
}

} // namespace

BoardMemory filledBoardMemory(QSize size, const Colour (&fills)[3], const std::function<bool()>& abandon)
{
    BoardMemory memory;
    memory.main = Canvas::filledPictureMemory(size.width(), size.height(), fills[0], abandon);
    if (!memory.main.isNull())
        memory.composite = Canvas::filledPictureMemory(size.width(), size.height(), fills[1], abandon);
    if (!memory.composite.isNull())
        memory.saved = Canvas::filledPictureMemory(size.width(), size.height(), fills[2], abandon);
    if (memory.saved.isNull())
        return {};
    return memory;
}

void setBoardMemoryMaker(WorkBoards& canvases, BoardMemoryMaker maker)
{
    asksOf(canvases).setMaker(maker ? std::move(maker) : BoardMemoryMaker(filledBoardMemory));
}

void askBoardSize(WorkBoards& canvases, int width, int height)
{
    const QSize size(std::clamp(width, 1, kMaxBoardSide), std::clamp(height, 1, kMaxBoardSide));
    BoardSizeAsks& asks = asksOf(canvases);
    const QSize board = BoardSizeAsks::boardSizeOf(size);
    if (qint64(board.width()) * board.height() > kBoardPixelsAtOnce) {
        asks.ask(canvases, size);
        return;
    }
    asks.drop();
    if (board == canvases.mainBoard.size()) {
        resizeWorkBoards(canvases);
        notifyMainBoardChanged(canvases);
        return;
    }
    const Colour fills[3] = {canvases.mainBoard.backgroundColour(), canvases.compositeBoard.backgroundColour(),
                             canvases.savedBoard.backgroundColour()};
    BoardMemory memory = filledBoardMemory(size, fills, {});
    if (memory.saved.isNull())
        setBoardSize(canvases, size.width(), size.height());
    else
        asks.place(canvases, size, std::move(memory), fills);
}

QSize wantedBoardSize(const WorkBoards& canvases)
{
    if (canvases.sizeAsks && canvases.sizeAsks->pending())
        return canvases.sizeAsks->wanted();
    return canvases.mainBoard.size();
}

bool boardSizePending(const WorkBoards& canvases)
{
    return canvases.sizeAsks && canvases.sizeAsks->pending();
}
