// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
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
