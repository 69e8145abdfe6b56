// SPDX-License-Identifier: GPL-3.0-or-later
// Rewriting every frame in one pass: all frames or none.
#include "core/frame_store.h"
#include "platform/digest.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct FrameRewriting : ::testing::Test {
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

TEST_F(FrameRewriting, EveryFrameGetsItsNewBytesAndDigest)
{
    QString why;
    const std::unique_ptr<FrameRewrite> rewrite = store.beginRewrite(why);
    ASSERT_TRUE(rewrite) << why.toStdString();
    ASSERT_EQ(rewrite->count(), 3);
    EXPECT_EQ(rewrite->readOld(1), QByteArray("first, longer"));
    EXPECT_EQ(rewrite->readOld(2), QByteArray("second!"));
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(rewrite->write(n, QByteArray(n, 'x')));
    EXPECT_EQ(refreshed, 0) << "nothing changes before the rewrite is taken";
    ASSERT_TRUE(store.adoptRewrite(*rewrite)) << rewrite->errorText().toStdString();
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
    EXPECT_TRUE(reported.isEmpty());
}

// A rewrite given up part way, written out of order, or taken after the frames changed
// leaves every frame, and the file, as they were.
TEST_F(FrameRewriting, AnUnfinishedOrStaleRewriteKeepsEveryOldPicture)
{
    const std::vector<QByteArray> before = pictures();
    const QString digestBefore = store.frame(1).digest;
    const QByteArray fileBefore = folder.read(QStringLiteral("LSzsj.lz"));
    const auto moveFrames = [this] { std::swap(store.changeFrame(1), store.changeFrame(3)); };
    const struct {
        const char* name;
        std::function<void(FrameRewrite&)> steps;
        bool adopted; // whether adoptRewrite is asked (and must refuse)
        bool movesFrames = false;
    } cases[] = {
        {"dropped part way", [](FrameRewrite& r) { ASSERT_TRUE(r.write(1, "new")); }, false},
        {"given up",
         [](FrameRewrite& r) {
             for (int n = 1; n <= 3; ++n)
                 ASSERT_TRUE(r.write(n, "new"));
             r.discard();
         },
         true},
        {"out of order",
         [](FrameRewrite& r) {
             ASSERT_TRUE(r.write(1, "new"));
             EXPECT_FALSE(r.write(3, "new"));
         },
         true},
        {"frames moved meanwhile",
         [&](FrameRewrite& r) {
             for (int n = 1; n <= 3; ++n)
                 ASSERT_TRUE(r.write(n, "new"));
             moveFrames();
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        std::unique_ptr<FrameRewrite> rewrite = store.beginRewrite(why);
        ASSERT_TRUE(rewrite);
        c.steps(*rewrite);
        if (c.adopted) {
            EXPECT_FALSE(store.adoptRewrite(*rewrite));
            EXPECT_FALSE(rewrite->errorText().isEmpty());
        }
        rewrite.reset();
        if (c.movesFrames)
            moveFrames(); // back, to compare
        EXPECT_EQ(pictures(), before);
        EXPECT_EQ(store.frame(1).digest, digestBefore);
        EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), fileBefore);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"LSzsj.lz"});
    }
    EXPECT_TRUE(reported.isEmpty()) << "a rewrite's failure is its caller's to tell";
    EXPECT_EQ(refreshed, 0);
}

} // namespace
