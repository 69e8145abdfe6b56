// SPDX-License-Identifier: GPL-3.0-or-later
// Sizes typed into the size boxes: small boards take them at once, a large board's memory
// is made off the window's thread and a later size replaces one not yet made.
#include "board/board_fixture.h"
#include "board/board_size_asks.h"
#include "board/properties.h"
#include "support/wait.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Above kBoardPixelsAtOnce, and small enough for a test.
constexpr QSize kLarge(1600, 1000);
constexpr QSize kLarger(1700, 1100);

struct BoardSizeAsks : SmallBoard {
    // The memory maker holds each size until the gate opens (or the size is not wanted).
    std::atomic<bool> gateOpen{true};
    std::mutex mutex;
    std::vector<QSize> asked;            // the sizes the maker was asked for
    std::vector<QSize> made;             // the sizes it made
    std::vector<std::thread::id> makers; // the threads it ran on
    std::vector<QSize> taken;            // the sizes the board had at each change

    void SetUp() override
    {
        SmallBoard::SetUp();
        board.canvases.mainBoard.setPixel(3, 4, kRed);
        board.canvases.mainBoardChanged = [this] { taken.push_back(board.canvases.mainBoard.size()); };
        setBoardMemoryMaker(board.canvases,
                            [this](QSize size, const Colour(&fills)[3], const std::function<bool()>& abandon) {
                                {
                                    const std::lock_guard lock(mutex);
                                    asked.push_back(size);
                                    makers.push_back(std::this_thread::get_id());
                                }
                                while (!gateOpen && !abandon())
                                    QThread::msleep(1);
                                BoardMemory memory = filledBoardMemory(size, fills, abandon);
                                if (!memory.main.isNull()) {
                                    const std::lock_guard lock(mutex);
                                    made.push_back(size);
                                }
                                return memory;
                            });
    }
    void TearDown() override
    {
        gateOpen = true;
        board.canvases.sizeAsks.reset(); // its thread ends before the maker's state goes
    }
    bool settled()
    {
        // The memory is made by a thread of low priority: on a busy machine it may take long.
        return waitUntil([&] { return !boardSizePending(board.canvases); }, 300000);
    }
    QSize boardSize() const { return board.canvases.mainBoard.size(); }
};

TEST_F(BoardSizeAsks, ALargeBoardIsMadeOffTheWindowsThreadAndKeepsWhatItShowed)
{
    askBoardSize(board.canvases, kLarge.width(), kLarge.height());
    EXPECT_TRUE(boardSizePending(board.canvases)) << "not made on the window's thread";
    EXPECT_EQ(wantedBoardSize(board.canvases), kLarge);
    ASSERT_TRUE(settled());
    EXPECT_EQ(boardSize(), kLarge);
    EXPECT_EQ(board.canvases.compositeBoard.size(), kLarge);
    EXPECT_EQ(board.canvases.savedBoard.size(), kLarge);
    EXPECT_EQ(taken, std::vector<QSize>{kLarge});
    ASSERT_EQ(makers.size(), 1u);
    EXPECT_NE(makers[0], std::this_thread::get_id());
    EXPECT_EQ(board.canvases.mainBoard.pixel(3, 4), kRed) << "what the board showed stays";
    EXPECT_EQ(board.canvases.mainBoard.pixel(1500, 900), kWhite) << "the rest is the background";
    EXPECT_EQ(board.canvases.compositeBoard.pixel(1500, 900), board.canvases.compositeBoard.backgroundColour());
}

TEST_F(BoardSizeAsks, ASizeTypedDigitByDigitEndsAtTheLastOneAndOnlyItIsMade)
{
    // As typed into 画板宽框 and then 画板高框: every digit asks, the other side is the
    // one asked for last.
    setBoardSize(board.canvases, 80, 800);
    gateOpen = false;
    for (const int width : {1, 16, 160, 1600})
        askBoardSize(board.canvases, width, wantedBoardSize(board.canvases).height());
    EXPECT_EQ(boardSize(), QSize(160, 800)) << "the small sizes at once, the large one later";
    EXPECT_EQ(wantedBoardSize(board.canvases), QSize(1600, 800));
    for (const int height : {1, 10, 100, 1000})
        askBoardSize(board.canvases, wantedBoardSize(board.canvases).width(), height);
    EXPECT_EQ(boardSize(), QSize(1600, 100)) << "the width asked for before comes with the height";
    EXPECT_EQ(wantedBoardSize(board.canvases), kLarge);
    gateOpen = true;
    ASSERT_TRUE(settled());
    EXPECT_EQ(boardSize(), kLarge);
    EXPECT_EQ(made, std::vector<QSize>{kLarge}) << "1600 × 800 was not wanted any more";
    EXPECT_EQ(taken.back(), kLarge);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), QSize(1600, 800)), 0);
}

TEST_F(BoardSizeAsks, ALargeSizeNotYetMadeGivesWayToWhatCameAfterIt)
{
    struct Case {
        const char* name;
        std::function<void(BoardSizeAsks&)> after; // after the large size was asked for
        QSize board;                               // the board's size at the end
        bool largeMade;                            // whether the large size was made all the same
    };
    const Case cases[] = {
        {"a larger size", [](BoardSizeAsks& t) { askBoardSize(t.board.canvases, kLarger.width(), kLarger.height()); },
         kLarger, false},
        {"a small size", [](BoardSizeAsks& t) { askBoardSize(t.board.canvases, 50, 40); }, QSize(50, 40), false},
        {"the board's own size", [](BoardSizeAsks& t) { askBoardSize(t.board.canvases, 80, 60); }, QSize(80, 60),
         false},
        {"a drag of the handles", [](BoardSizeAsks& t) { setBoardSize(t.board.canvases, 70, 50); }, QSize(70, 50),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBoardSize(board.canvases, 80, 60);
        made.clear();
        gateOpen = false;
        askBoardSize(board.canvases, kLarge.width(), kLarge.height());
        c.after(*this);
        gateOpen = true;
        ASSERT_TRUE(settled());
        EXPECT_EQ(boardSize(), c.board);
        EXPECT_EQ(board.canvases.compositeBoard.size(), c.board);
        EXPECT_EQ(board.canvases.savedBoard.size(), c.board);
        if (!c.largeMade) {
            EXPECT_EQ(std::count(made.begin(), made.end(), kLarge), 0) << "made though not wanted";
        }
    }
}

TEST_F(BoardSizeAsks, ABackgroundChangedMeanwhileIsTheNewBoardsBackground)
{
    gateOpen = false;
    askBoardSize(board.canvases, kLarge.width(), kLarge.height());
    board.canvases.mainBoard.setBackgroundColour(kGreen);
    board.canvases.compositeBoard.setBackgroundColour(kBlue);
    gateOpen = true;
    ASSERT_TRUE(settled());
    ASSERT_EQ(boardSize(), kLarge);
    EXPECT_EQ(board.canvases.mainBoard.pixel(1500, 900), kGreen);
    EXPECT_EQ(board.canvases.compositeBoard.pixel(1500, 900), kBlue);
}

} // namespace
