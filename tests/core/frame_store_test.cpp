// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <sys/stat.h>

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) & 0xff);
    return b;
}

struct StoreFixture : ::testing::Test {
    TempFolder folder;
    FrameStore store;
    QStringList reported;

    void SetUp() override
    {
        ASSERT_TRUE(store.create(folder.path())) << store.errorText().toStdString();
        store.setErrorReporter([this](const QString& m) { reported << m; });
    }
    QByteArray fileBytes() const { return folder.read(QStringLiteral("LSzsj.lz")); }

    // The store's invariant, checked against the pictures each frame should hold.
    void expectMatches(const std::vector<QByteArray>& model)
    {
        ASSERT_EQ(store.count(), int(model.size()));
        const QByteArray file = fileBytes();
        qint64 total = 0;
        std::vector<std::pair<qint64, qint64>> blocks;
        for (int n = 1; n <= store.count(); ++n) {
            const FrameRecord& r = store.frame(n);
            ASSERT_EQ(r.length, model[n - 1].size()) << "frame " << n;
            ASSERT_EQ(file.mid(r.offset, r.length), model[n - 1]) << "frame " << n;
            ASSERT_EQ(file.mid(r.offset + r.length, 8), QByteArray(kFrameSeparator)) << "frame " << n;
            blocks.emplace_back(r.offset, r.length + 8);
            total += r.length + 8;
        }
        std::sort(blocks.begin(), blocks.end());
        for (size_t i = 1; i < blocks.size(); ++i)
            EXPECT_GE(blocks[i].first, blocks[i - 1].first + blocks[i - 1].second) << "blocks overlap";
        // No unused bytes after the last block; unused bytes between blocks were given
        // back (they read as zeros).
        EXPECT_EQ(file.size(), blocks.empty() ? 0 : blocks.back().first + blocks.back().second) << "an unused end";
        qint64 at = 0;
        for (const auto& [from, size] : blocks) {
            EXPECT_EQ(file.mid(at, from - at).count('\0'), from - at) << "unused bytes at " << at << " still hold data";
            at = from + size;
        }
        (void)total;
    }
};

TEST_F(StoreFixture, RandomOperationsKeepEveryFrameIntact)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        ASSERT_TRUE(store.clearFrameStore());
        std::vector<QByteArray> model;
        std::mt19937 rng(seed);
        auto randomPicture = [&](int step) {
            const int size = std::uniform_int_distribution<int>(0, 9)(rng) == 0
                                 ? 0
                                 : std::uniform_int_distribution<int>(1, 4000)(rng);
            return pattern(size, step);
        };
        for (int step = 0; step < 250; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            const int count = int(model.size());
            if (op < 4 || count == 0) {
                const QByteArray picture = randomPicture(step);
                const int pos = std::uniform_int_distribution<int>(-1, count + 1)(rng);
                ASSERT_TRUE(store.addFrame(picture, pos, false, 40));
                if (pos <= 0 || pos == count + 1)
                    model.push_back(picture);
                else
                    model.insert(model.begin() + (pos - 1), picture);
            } else if (op < 7) {
                const int n = std::uniform_int_distribution<int>(1, count)(rng);
                const QByteArray picture = randomPicture(step);
                ASSERT_TRUE(store.replaceFramePicture(n, picture, 0));
                model[n - 1] = picture;
            } else if (op < 9) {
                const int n = std::uniform_int_distribution<int>(1, count)(rng);
                ASSERT_EQ(store.deleteFrame(n), 1);
                model.erase(model.begin() + (n - 1));
            } else {
                const int n = std::uniform_int_distribution<int>(1, count)(rng);
                ASSERT_EQ(store.readFramePicture(n), model[n - 1]);
            }
            expectMatches(model);
            if (HasFatalFailure() || HasFailure())
                FAIL() << "seed " << seed << " step " << step;
        }
    }
    EXPECT_TRUE(reported.isEmpty());
}

// Adds, inserts, replaces and deletes while reads, writes and hole punches fail at random.
// No frame's bytes are ever moved or overwritten: after every step each record holds
// exactly its picture, a failed add or replace changes nothing, and a delete always
// removes its frame (a hole that cannot be punched only keeps its disk space).
TEST_F(StoreFixture, FailuresNeverCostAFrame)
{
    int failedSteps = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        ASSERT_TRUE(store.clearFrameStore());
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<QByteArray> model;
        for (int step = 0; step < 150; ++step) {
            const SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const int count = int(model.size());
            const int n = count == 0 ? 0 : pick(1, count);
            const QByteArray picture = pattern(pick(0, 9) == 0 ? 0 : pick(1, 4000), step);
            const int op = count == 0 ? 0 : pick(0, 9);
            const bool inject = pick(0, 1) == 1;
            if (inject)
                store.byteFileForTest().failReadOrWrite(pick(0, 2));
            const qsizetype reportsBefore = reported.size();
            if (op < 4) {
                const int pos = pick(-1, count + 1);
                if (store.addFrame(picture, pos, false, 40))
                    model.insert(pos <= 0 || pos == count + 1 ? model.end() : model.begin() + (pos - 1), picture);
            } else if (op < 7) {
                if (store.replaceFramePicture(n, picture, 0))
                    model[n - 1] = picture;
            } else if (op < 9) {
                ASSERT_EQ(store.deleteFrame(n), 1);
                model.erase(model.begin() + (n - 1));
            } else {
                const std::optional<QByteArray> read = store.readFramePicture(n);
                if (read)
                    ASSERT_EQ(*read, model[n - 1]);
            }
            store.byteFileForTest().failReadOrWrite(-1);
            failedSteps += reported.size() > reportsBefore;
            if (!inject)
                ASSERT_EQ(reported.size(), reportsBefore) << reported.last().toStdString();

            ASSERT_EQ(store.count(), int(model.size()));
            const QByteArray file = fileBytes();
            std::vector<std::pair<qint64, qint64>> blocks;
            for (int i = 1; i <= store.count(); ++i) {
                const FrameRecord& r = store.frame(i);
                ASSERT_EQ(file.mid(r.offset, r.length), model[i - 1]) << "frame " << i;
                ASSERT_EQ(file.mid(r.offset + r.length, 8), QByteArray(kFrameSeparator)) << "frame " << i;
                blocks.emplace_back(r.offset, r.length + 8);
            }
            std::sort(blocks.begin(), blocks.end());
            for (size_t i = 1; i < blocks.size(); ++i)
                ASSERT_GE(blocks[i].first, blocks[i - 1].first + blocks[i - 1].second) << "blocks overlap";
        }
    }
    EXPECT_GT(failedSteps, 100);
}

TEST_F(StoreFixture, DeletingAnEarlierBlockLeavesAFrameThatComesFirstWhereItIs)
{
    const QByteArray a = pattern(100, 1), b = pattern(50, 2);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_TRUE(store.addFrame(b, 1));
    ASSERT_EQ(store.frame(1).offset, 108); // B is first in the list but second in the file
    ASSERT_EQ(store.deleteFrame(2), 1);    // A
    EXPECT_EQ(store.frame(1).offset, 108);
    EXPECT_EQ(store.readFramePicture(1), b);
    expectMatches({b});
    ASSERT_EQ(store.deleteFrame(1), 1);
    EXPECT_EQ(store.fileLength(), 0);
    ASSERT_TRUE(store.addFrame(a));
    EXPECT_EQ(store.frame(1).offset, 0);
}

// A delete of any selection touches no other frame's bytes: the survivors keep their
// offsets and the file's bytes outside the deleted blocks stay as they were.
TEST_F(StoreFixture, DeletingScatteredFramesMovesNoOtherBytes)
{
    std::vector<QByteArray> model;
    for (int i = 0; i < 400; ++i) {
        model.push_back(pattern(1 + (i * 37) % 9000, i));
        ASSERT_TRUE(store.addFrame(model.back()));
    }
    std::swap(store.changeFrame(3), store.changeFrame(300)); // list order is not file order
    std::swap(model[2], model[299]);
    const std::vector<FrameRecord> before = store.frameList();
    const QByteArray fileBefore = fileBytes();
    std::vector<int> doomed = {400, 1, 7, 3, 3, 0, 401, 250};
    for (int n = 20; n <= 390; n += 3)
        doomed.push_back(n);
    std::vector<bool> gone(401, false);
    for (const int n : doomed)
        if (n >= 1 && n <= 400)
            gone[size_t(n)] = true;
    const int expectedGone = int(std::count(gone.begin(), gone.end(), true));

    EXPECT_EQ(store.deleteFrames(doomed), expectedGone);
    std::vector<QByteArray> left;
    std::vector<FrameRecord> survivors;
    for (int n = 1; n <= 400; ++n)
        if (!gone[size_t(n)]) {
            left.push_back(model[size_t(n - 1)]);
            survivors.push_back(before[size_t(n - 1)]);
        }
    EXPECT_EQ(store.frameList(), survivors);
    expectMatches(left);
    const QByteArray file = fileBytes();
    for (const FrameRecord& r : survivors)
        EXPECT_EQ(file.mid(r.offset, r.length + 8), fileBefore.mid(r.offset, r.length + 8));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(StoreFixture, EmptyFrameTakesOnlyTheSeparator)
{
    ASSERT_TRUE(store.addFrame(QByteArray()));
    EXPECT_EQ(store.frame(1).length, 0);
    EXPECT_EQ(fileBytes(), QByteArray(kFrameSeparator));
    EXPECT_EQ(store.readFramePicture(1), QByteArray());
}

TEST_F(StoreFixture, AddFrameTakesTheDelayBoxWhenNoDelayIsGiven)
{
    struct Case {
        const char* boxText;
        qint32 given;
        qint32 expected;
    } cases[] = {{"100", 0, 100},
                 {"abc", 0, 0},
                 {"", 0, 0},
                 {"250.9", 0, 250},
                 {"100", 70, 70},
                 // A negative delay is stored as 0, typed with or without trailing text.
                 {"-5", 0, 0},
                 {"-5x", 0, 0},
                 {"100", -40, 0}};
    for (const Case& c : cases) {
        store.setDelayTextSource([&] { return QString::fromUtf8(c.boxText); });
        ASSERT_TRUE(store.addFrame(pattern(3, 0), 0, false, c.given));
        EXPECT_EQ(store.frame(store.count()).delayMs, c.expected) << c.boxText;
    }
}

TEST_F(StoreFixture, AddFrameAtPositionsAndTheRefreshHook)
{
    int refreshed = 0;
    store.setRefreshHook([&] { ++refreshed; });
    ASSERT_TRUE(store.addFrame(pattern(5, 1), 0, true));
    ASSERT_TRUE(store.addFrame(pattern(5, 2), 2)); // count + 1 appends
    ASSERT_TRUE(store.addFrame(pattern(5, 3), 1));
    EXPECT_FALSE(store.addFrame(pattern(5, 4), 5)); // past count + 1: nothing added
    expectMatches({pattern(5, 3), pattern(5, 1), pattern(5, 2)});
    EXPECT_EQ(refreshed, 1);
    EXPECT_NE(store.frame(1).digest, store.frame(2).digest);
    ASSERT_TRUE(store.addFrame(pattern(5, 2)));
    EXPECT_EQ(store.frame(4).digest, store.frame(3).digest);
    EXPECT_EQ(store.frame(1).mark, 0);
}

TEST_F(StoreFixture, ReplaceKeepsDigestDelayAndMark)
{
    ASSERT_TRUE(store.addFrame(pattern(10, 1), 0, false, 30));
    store.changeFrame(1).mark = 4;
    const FrameRecord before = store.frame(1);
    ASSERT_TRUE(store.replaceFramePicture(1, pattern(20, 2), 0));
    EXPECT_EQ(store.frame(1).digest, before.digest);
    EXPECT_EQ(store.frame(1).delayMs, 30);
    EXPECT_EQ(store.frame(1).mark, 4);
}

TEST_F(StoreFixture, OutOfRangeFrameNumbersChangeNothing)
{
    ASSERT_TRUE(store.addFrame(pattern(10, 1)));
    for (const int n : {0, -1, 2}) {
        EXPECT_EQ(store.deleteFrame(n), 0);
        EXPECT_FALSE(store.readFramePicture(n).has_value());
        EXPECT_FALSE(store.replaceFramePicture(n, pattern(3, 3), 0));
    }
    expectMatches({pattern(10, 1)});
}

TEST_F(StoreFixture, ClearAfterReadEmptiesTheFile)
{
    ASSERT_TRUE(store.addFrame(pattern(10, 1)));
    ASSERT_TRUE(store.readFramePicture(1));
    ASSERT_TRUE(store.clearFrameStore());
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.fileLength(), 0);
    ASSERT_TRUE(store.addFrame(pattern(4, 2)));
    EXPECT_EQ(store.frame(1).offset, 0);
}

TEST_F(StoreFixture, OffsetsBeyondFourGigabytes)
{
    // A sparse file stands in for a long recording.
    constexpr qint64 far = (qint64(5) << 30);
    {
        QFile f(store.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(far));
    }
    const QByteArray x = pattern(300, 1), y = pattern(200, 2), longer = pattern(900, 3);
    ASSERT_TRUE(store.addFrame(x));
    ASSERT_TRUE(store.addFrame(y));
    EXPECT_EQ(store.frame(1).offset, far);
    ASSERT_TRUE(store.replaceFramePicture(1, longer, 0));
    // The new picture has a block of its own after the others; frame 2 stays put.
    EXPECT_EQ(store.frame(1).offset, far + 300 + 8 + 200 + 8);
    EXPECT_EQ(store.frame(2).offset, far + 300 + 8);
    EXPECT_EQ(store.readFramePicture(1), longer);
    EXPECT_EQ(store.readFramePicture(2), y);
}

TEST_F(StoreFixture, AFailedWriteLosesNothingAndIsReported)
{
    const QByteArray a = pattern(1000, 1), b = pattern(1000, 2);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_TRUE(store.addFrame(b));
    const QByteArray before = fileBytes();
    {
        FileSizeLimit limit(rlim_t(before.size() + 500));
        EXPECT_FALSE(store.addFrame(pattern(1000, 3)));                  // append does not fit
        EXPECT_FALSE(store.replaceFramePicture(1, pattern(1600, 4), 0)); // growth does not fit
    }
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(fileBytes(), before);
    expectMatches({a, b});
}

// A failure in a replace leaves the frame as it was; a delete whose hole cannot be punched
// still removes its frame and touches no other.
TEST_F(StoreFixture, FailuresInReplaceAndDeleteKeepEveryOtherFrame)
{
    const QByteArray a = pattern(100, 1), b = pattern(200, 2);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_TRUE(store.addFrame(b));
    const QByteArray before = fileBytes();
    for (const int size : {50, 100, 150}) {
        store.byteFileForTest().failReadOrWrite(0);
        EXPECT_FALSE(store.replaceFramePicture(1, pattern(size, 3), 0)) << size;
        EXPECT_EQ(fileBytes(), before) << size;
        expectMatches({a, b});
    }
    EXPECT_EQ(reported.size(), 3);
    store.byteFileForTest().failReadOrWrite(0);
    EXPECT_EQ(store.deleteFrame(1), 1);
    store.byteFileForTest().failReadOrWrite(-1);
    EXPECT_EQ(store.readFramePicture(1), b);
    EXPECT_EQ(fileBytes().mid(108), before.mid(108));
    EXPECT_EQ(reported.size(), 3) << "space not given back is no error for the user";
}

// Freed space goes back to the disk: after deleting most frames the file holds
// little more than the frames left, in disk blocks.
TEST_F(StoreFixture, DeletedFramesGiveTheirDiskSpaceBack)
{
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(store.addFrame(pattern(256 * 1024, i)));
    std::vector<int> doomed;
    for (int n = 1; n < 64; ++n)
        doomed.push_back(n);
    ASSERT_EQ(store.deleteFrames(doomed), 63);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &st), 0);
    EXPECT_LT(qint64(st.st_blocks) * 512, 2 * 256 * 1024) << "the deleted frames' blocks still take disk space";
    EXPECT_EQ(st.st_size, 64 * (256 * 1024 + 8));
}

// With the space going back in the background, a command only says which space goes; a
// worker gives it back while the commands go on, and new frames meanwhile go right after
// the last block.
TEST_F(StoreFixture, SpaceGoesBackOnAWorkerWhileCommandsGoOn)
{
    store.setReclaimInBackground(true);
    // Slowed down, so that the worker is still at the first block when the frame comes.
    store.reclaimerForTest().slowDownForTest(std::chrono::milliseconds(200));
    std::vector<QByteArray> model;
    for (int i = 0; i < 12; ++i) {
        model.push_back(pattern(4 << 20, i)); // 48 MiB: more than one piece
        ASSERT_TRUE(store.addFrame(model.back()));
    }
    std::vector<int> doomed = {2};
    for (int n = 4; n <= 12; ++n)
        doomed.push_back(n);
    ASSERT_EQ(store.deleteFrames(doomed), 10);
    EXPECT_TRUE(store.reclaimPending());
    // A frame added meanwhile goes after frame 3's block, not after the unused end.
    const QByteArray extra = pattern(1000, 99);
    ASSERT_TRUE(store.addFrame(extra));
    EXPECT_EQ(store.frame(3).offset, 3 * ((4 << 20) + 8));
    store.reclaimerForTest().slowDownForTest(std::chrono::microseconds(0));
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 20000;
    while (store.reclaimPending() && QDateTime::currentMSecsSinceEpoch() < deadline)
        QCoreApplication::processEvents();
    ASSERT_FALSE(store.reclaimPending());
    expectMatches({model[0], model[2], extra});

    // Emptying a large store: an empty file takes the name at once, the old one is
    // emptied afterwards.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(store.addFrame(model[size_t(i)]));
    ASSERT_TRUE(store.clearFrameStore());
    EXPECT_EQ(store.fileLength(), 0);
    ASSERT_TRUE(store.addFrame(extra));
    EXPECT_EQ(store.frame(1).offset, 0);
    while (store.reclaimPending() && QDateTime::currentMSecsSinceEpoch() < deadline)
        QCoreApplication::processEvents();
    EXPECT_FALSE(store.reclaimPending());
    expectMatches({extra});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("LSzsj.lz")});
    EXPECT_TRUE(reported.isEmpty());
}

// Adds, inserts, replaces, deletes and clears race the worker giving space back, in small
// and slowed-down pieces so that it is often in the middle of one: no frame's bytes are
// ever punched or cut off, and once the worker is done no unused byte holds data and the
// file ends with the last block.
TEST_F(StoreFixture, TheWorkerNeverGivesBackAFramesBytes)
{
    store.setReclaimInBackground(true);
    SpaceReclaimer& reclaimer = store.reclaimerForTest();
    reclaimer.setPieceForTest(4096);
    int seen = 0; // steps where the worker still had work when the next command came
    for (const unsigned seed : {1u, 2u, 3u}) {
        const SCOPED_TRACE(testing::Message() << "seed " << seed);
        reclaimer.slowDownForTest(std::chrono::microseconds(seed * 100));
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<QByteArray> model;
        for (int step = 0; step < 400; ++step) {
            const SCOPED_TRACE(testing::Message() << "step " << step);
            seen += store.reclaimPending();
            const int count = int(model.size());
            const int op = count == 0 ? 0 : pick(0, 19);
            const QByteArray picture = pattern(pick(0, 9) == 0 ? 0 : pick(1, 40000), step);
            if (op < 7) {
                const int pos = pick(-1, count + 1);
                ASSERT_TRUE(store.addFrame(picture, pos, false, 40));
                model.insert(pos <= 0 || pos == count + 1 ? model.end() : model.begin() + (pos - 1), picture);
            } else if (op < 11) {
                const int n = pick(1, count);
                ASSERT_TRUE(store.replaceFramePicture(n, picture, 0));
                model[size_t(n - 1)] = picture;
            } else if (op < 15) {
                // Often the last frames: the unused end is cut while frames come after.
                std::vector<int> doomed;
                const int from = pick(0, 1) ? std::max(1, count - pick(0, 3)) : pick(1, count);
                for (int n = count; n >= from; --n)
                    if (n == from || pick(0, 1))
                        doomed.push_back(n);
                ASSERT_EQ(store.deleteFrames(doomed), int(doomed.size()));
                std::sort(doomed.begin(), doomed.end(), std::greater<>());
                for (const int n : doomed)
                    model.erase(model.begin() + (n - 1));
            } else if (op == 15) {
                ASSERT_TRUE(store.clearFrameStore());
                model.clear();
            }
            // Every frame, read while the worker goes on.
            ASSERT_EQ(store.count(), int(model.size()));
            for (int n = 1; n <= store.count(); ++n)
                ASSERT_EQ(store.readFramePicture(n), model[size_t(n - 1)]) << "frame " << n;
        }
        store.reclaimSpace();
        EXPECT_FALSE(store.reclaimPending());
        expectMatches(model);
        ASSERT_TRUE(store.clearFrameStore());
        store.reclaimSpace();
    }
    EXPECT_GT(seen, 100) << "the worker was never caught at work";
    EXPECT_TRUE(reported.isEmpty());
}

struct StoreNaming : ::testing::Test {
    TempFolder folder;
};

TEST_F(StoreNaming, TakenNamesMoveOnToTheNextNumber)
{
    ASSERT_TRUE(folder.write(QStringLiteral("LSzsj.lz"), "x"));
    ASSERT_TRUE(folder.write(QStringLiteral("LSzsj1.lz"), "y"));
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    EXPECT_EQ(store.path(), folder.file(QStringLiteral("LSzsj2.lz")));
    EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), "x");
    EXPECT_EQ(store.fileLength(), 0);
    store.closeAndDelete();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("LSzsj2.lz"))));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("LSzsj1.lz"))));
}

TEST_F(StoreNaming, TheFileIsDeletedOnce)
{
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    store.closeAndDelete();
    // Another copy of the program takes the free name before our exit steps end.
    ASSERT_TRUE(folder.write(QStringLiteral("LSzsj.lz"), "theirs"));
    store.closeAndDelete();
    EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), "theirs");
}

TEST_F(StoreNaming, ALinkIsNeverFollowed)
{
    const QString target = folder.file(QStringLiteral("victim"));
    ASSERT_TRUE(folder.write(QStringLiteral("victim"), "keep me"));
    ASSERT_TRUE(QFile::link(target, folder.file(QStringLiteral("LSzsj.lz"))));
    ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("missing")), folder.file(QStringLiteral("LSzsj1.lz"))));
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    EXPECT_EQ(store.path(), folder.file(QStringLiteral("LSzsj2.lz")));
    ASSERT_TRUE(store.addFrame("abc"));
    EXPECT_EQ(folder.read(QStringLiteral("victim")), "keep me");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("missing"))));
}

TEST_F(StoreNaming, AFolderThatCannotBeWrittenIsAnError)
{
    FrameStore store;
    EXPECT_FALSE(store.create(folder.file(QStringLiteral("no/such/folder"))));
    EXPECT_FALSE(store.errorText().isEmpty());
    EXPECT_FALSE(store.isOpen());
}

} // namespace
