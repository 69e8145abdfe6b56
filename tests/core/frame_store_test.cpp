// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <optional>
#include <random>
#include <sys/resource.h>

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
        EXPECT_EQ(file.size(), total) << "stray bytes in the store";
        std::sort(blocks.begin(), blocks.end());
        for (size_t i = 1; i < blocks.size(); ++i)
            EXPECT_GE(blocks[i].first, blocks[i - 1].first + blocks[i - 1].second) << "blocks overlap";
    }
};

TEST_F(StoreFixture, RandomOperationsKeepEveryFrameIntact)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        ASSERT_TRUE(store.clearFrameStore());
        std::vector<QByteArray> model;
        std::mt19937 rng(seed);
        auto randomPicture = [&](int step) {
            const int size = std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? 0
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

// Adds, inserts, replaces and deletes while reads and writes fail at random points of the
// moves. After every step each readable record holds exactly its picture, and a frame
// becomes unreadable only in a step that failed.
TEST_F(StoreFixture, FailedMovesKeepEveryRecordTrue)
{
    int failedMoves = 0, tornFrames = 0;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        ASSERT_TRUE(store.clearFrameStore());
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const qint64 chunk = std::array<qint64, 3>{301, 4096, ByteFile::kMoveChunk}[seed % 3];
        store.byteFileForTest().setMoveChunk(chunk);
        std::vector<std::optional<QByteArray>> model; // nothing: the frame is unreadable
        for (int step = 0; step < 150; ++step) {
            const SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const int count = int(model.size());
            const int n = count == 0 ? 0 : pick(1, count);
            const QByteArray picture = pattern(pick(0, 9) == 0 ? 0 : pick(1, 4000), step);
            const std::vector<FrameRecord> before = store.frameList();
            const qint64 length = store.fileLength().value_or(0);
            const int op = count == 0 ? 0 : pick(0, 9);
            const bool inject = op < 9 && pick(0, 1) == 1;
            const int failAt = pick(0, int(2 * (length / chunk) + 3));
            if (inject)
                store.byteFileForTest().failReadOrWrite(failAt);
            const qsizetype reportsBefore = reported.size();
            qint64 movedFrom = -1; // where the step's move starts
            if (op < 4) {
                const int pos = pick(-1, count + 1);
                if (store.addFrame(picture, pos, false, 40))
                    model.insert(pos <= 0 || pos == count + 1 ? model.end() : model.begin() + (pos - 1), picture);
            } else if (op < 7) {
                if (!before[n - 1].unreadable && before[n - 1].length != picture.size())
                    movedFrom = before[n - 1].offset;
                if (store.replaceFramePicture(n, picture, 0))
                    model[n - 1] = picture;
            } else if (op < 9) {
                if (!before[n - 1].unreadable)
                    movedFrom = before[n - 1].offset;
                if (store.deleteFrame(n) == 1)
                    model.erase(model.begin() + (n - 1));
            } else {
                ASSERT_EQ(store.readFramePicture(n), model[n - 1]);
            }
            store.byteFileForTest().failReadOrWrite(-1);
            const bool failed = reported.size() > reportsBefore;
            if (op < 9 && !inject) {
                ASSERT_FALSE(failed) << reported.last().toStdString();
            }
            failedMoves += failed && movedFrom >= 0;

            ASSERT_EQ(store.count(), int(model.size()));
            const QByteArray file = fileBytes();
            std::vector<std::pair<qint64, qint64>> blocks;
            for (int i = 1; i <= store.count(); ++i) {
                const FrameRecord& r = store.frame(i);
                if (r.unreadable) {
                    ASSERT_TRUE(failed || !model[i - 1]) << "frame " << i << " lost in a step that did not fail";
                    tornFrames += model[i - 1].has_value();
                    model[i - 1].reset();
                    continue;
                }
                ASSERT_TRUE(model[i - 1].has_value()) << "frame " << i << " came back";
                ASSERT_EQ(file.mid(r.offset, r.length), *model[i - 1]) << "frame " << i;
                ASSERT_EQ(file.mid(r.offset + r.length, 8), QByteArray(kFrameSeparator)) << "frame " << i;
                blocks.emplace_back(r.offset, r.length + 8);
            }
            std::sort(blocks.begin(), blocks.end());
            for (size_t i = 1; i < blocks.size(); ++i)
                ASSERT_GE(blocks[i].first, blocks[i - 1].first + blocks[i - 1].second) << "blocks overlap";
            // Bytes before a move never move, and a move that fails at once moves nothing.
            if (movedFrom >= 0 && failed)
                for (const FrameRecord& r : before) {
                    if (r.unreadable || !(r.offset + r.length + 8 <= movedFrom || failAt == 0))
                        continue;
                    const auto now = std::find_if(store.frameList().begin(), store.frameList().end(),
                                                  [&](const FrameRecord& f) { return f.digest == r.digest && f.offset == r.offset; });
                    EXPECT_NE(now, store.frameList().end()) << "a frame untouched by the move was lost";
                }
        }
    }
    EXPECT_GT(failedMoves, 100);
    EXPECT_GT(tornFrames, 0);
}

TEST_F(StoreFixture, DeletingAnEarlierBlockMovesAFrameThatComesFirst)
{
    const QByteArray a = pattern(100, 1), b = pattern(50, 2);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_TRUE(store.addFrame(b, 1));
    ASSERT_EQ(store.frame(1).offset, 108); // B is first in the list but second in the file
    ASSERT_EQ(store.deleteFrame(2), 1);    // A
    EXPECT_EQ(store.frame(1).offset, 0);
    EXPECT_EQ(store.readFramePicture(1), b);
    expectMatches({b});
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
    } cases[] = {{"100", 0, 100}, {"abc", 0, 0}, {"", 0, 0}, {"250.9", 0, 250}, {"100", 70, 70}};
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
    store.frame(1).mark = 4;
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
    EXPECT_EQ(store.frame(2).offset, far + 900 + 8);
    EXPECT_EQ(store.readFramePicture(1), longer);
    EXPECT_EQ(store.readFramePicture(2), y);
}

// Writes past this many bytes fail (EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(StoreFixture, AFailedWriteLosesNothingAndIsReported)
{
    const QByteArray a = pattern(1000, 1), b = pattern(1000, 2);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_TRUE(store.addFrame(b));
    const QByteArray before = fileBytes();
    {
        FileSizeLimit limit(rlim_t(before.size() + 500));
        EXPECT_FALSE(store.addFrame(pattern(1000, 3)));          // append does not fit
        EXPECT_FALSE(store.replaceFramePicture(1, pattern(1600, 4), 0)); // growth does not fit
    }
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(fileBytes(), before);
    expectMatches({a, b});
}

// Deleting the first block moves 1.5 MB in two steps; the second step's write fails half
// way, after putting down half its bytes.
TEST_F(StoreFixture, ADeleteThatFailsInItsSecondMoveStep)
{
    const QByteArray a = pattern(1000, 1);
    ASSERT_TRUE(store.addFrame(a));
    std::vector<QByteArray> tail;
    for (int i = 0; i < 5; ++i) {
        tail.push_back(pattern(300000, 10 + i));
        ASSERT_TRUE(store.addFrame(tail.back()));
    }
    const qint64 lengthBefore = *store.fileLength();
    ASSERT_GT(lengthBefore - 1008, ByteFile::kMoveChunk);
    store.byteFileForTest().failReadOrWrite(3); // read, write, read, write
    EXPECT_EQ(store.deleteFrame(1), 1) << "the frame's bytes were overwritten: it goes all the same";
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(store.fileLength(), lengthBefore) << "the file is cut only after the whole move";

    // Frames 1-3 lay in the first step and moved; the second step tore frame 4, and its
    // half-written target reached into frame 5, which had not moved yet.
    ASSERT_EQ(store.count(), 5);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(store.frame(n).offset, (n - 1) * 300008) << n;
        EXPECT_EQ(store.readFramePicture(n), tail[size_t(n - 1)]) << n;
    }
    for (int n = 4; n <= 5; ++n) {
        EXPECT_TRUE(store.frame(n).unreadable) << n;
        EXPECT_FALSE(store.readFramePicture(n).has_value()) << n;
    }
    EXPECT_EQ(reported.size(), 3);

    // A torn frame given a new picture is readable again; deleting one touches no bytes.
    const QByteArray fresh = pattern(777, 99);
    ASSERT_TRUE(store.replaceFramePicture(4, fresh, 0));
    EXPECT_FALSE(store.frame(4).unreadable);
    const QByteArray fileBefore = fileBytes();
    EXPECT_EQ(store.deleteFrame(5), 1);
    EXPECT_EQ(fileBytes(), fileBefore);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_EQ(store.deleteFrame(1), 1);
    for (const auto& [n, picture] : std::vector<std::pair<int, QByteArray>>{{1, tail[1]}, {2, tail[2]}, {3, fresh}, {4, a}})
        EXPECT_EQ(store.readFramePicture(n), picture) << n;
    EXPECT_EQ(reported.size(), 3);
}

// A move that fails on its first read has moved nothing: the frame keeps its picture.
TEST_F(StoreFixture, AMoveThatFailsAtOnceChangesNothing)
{
    const QByteArray a = pattern(100, 1), b = pattern(200, 2);
    ASSERT_TRUE(store.addFrame(a));
    ASSERT_TRUE(store.addFrame(b));
    const QByteArray before = fileBytes();
    struct Case {
        const char* name;
        std::function<bool()> step;
    } cases[] = {
        {"delete", [&] { return store.deleteFrame(1) == 1; }},
        {"shrink", [&] { return store.replaceFramePicture(1, pattern(50, 3), 0); }},
        {"grow", [&] { return store.replaceFramePicture(1, pattern(150, 3), 0); }},
    };
    for (const Case& c : cases) {
        store.byteFileForTest().failReadOrWrite(0);
        EXPECT_FALSE(c.step()) << c.name;
        EXPECT_EQ(fileBytes(), before) << c.name;
        expectMatches({a, b});
    }
    EXPECT_EQ(reported.size(), 3);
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
