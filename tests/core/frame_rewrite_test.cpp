// SPDX-License-Identifier: GPL-3.0-or-later
// Rewriting every frame in one pass: all frames or none.
#include "core/frame_store.h"
#include "platform/digest.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct FrameRewrite : ::testing::Test {
    TempFolder folder;
    FrameStore store;
    QStringList reported;
    int refreshed = 0;

    void SetUp() override
    {
        ASSERT_TRUE(store.create(folder.path()));
        store.setErrorReporter([this](const QString& m) { reported << m; });
        store.setRefreshHook([this] { ++refreshed; });
        for (const char* picture : {"first", "second!", "third"})
            ASSERT_TRUE(store.addFrame(QByteArray(picture), 0, false, 100));
        // A block written out of frame order, as a replaced frame leaves it.
        ASSERT_TRUE(store.replaceFramePicture(1, QByteArray("first, longer"), 0));
    }
    std::vector<QByteArray> pictures()
    {
        std::vector<QByteArray> out;
        for (int n = 1; n <= store.count(); ++n)
            out.push_back(store.readFramePicture(n).value_or(QByteArray("<unreadable>")));
        return out;
    }
};

TEST_F(FrameRewrite, EveryFrameGetsItsNewBytesAndDigest)
{
    ASSERT_TRUE(store.rewriteAllFrames([](int n) { return std::optional<QByteArray>(QByteArray(n, 'x')); }));
    EXPECT_EQ(pictures(), (std::vector<QByteArray>{"x", "xx", "xxx"}));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(store.frame(n).digest, digestText(QByteArray(n, 'x')));
        EXPECT_EQ(store.frame(n).delayMs, 100);
    }
    // Nothing of the old pictures stays behind.
    EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), QByteArray("x#!%^&$!*xx#!%^&$!*xxx#!%^&$!*"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"LSzsj.lz"});
    EXPECT_EQ(refreshed, 1);
    // The store goes on working on the new file.
    ASSERT_TRUE(store.addFrame(QByteArray("four"), 2, false, 50));
    EXPECT_EQ(pictures(), (std::vector<QByteArray>{"x", "four", "xx", "xxx"}));
}

TEST_F(FrameRewrite, AFailurePartWayKeepsEveryOldPicture)
{
    const std::vector<QByteArray> before = pictures();
    const QString digestBefore = store.frame(1).digest;
    const QByteArray fileBefore = folder.read(QStringLiteral("LSzsj.lz"));
    EXPECT_FALSE(store.rewriteAllFrames([](int n) -> std::optional<QByteArray> {
        if (n == 3)
            return std::nullopt;
        return QByteArray("new");
    }));
    EXPECT_EQ(pictures(), before);
    EXPECT_EQ(store.frame(1).digest, digestBefore);
    EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), fileBefore);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"LSzsj.lz"});
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(refreshed, 0);
}

} // namespace
