// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_store.h"
#include "core/jobs.h"
#include "support/held_job.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

QByteArray picture(int n)
{
    return QByteArray(10 * n, char('a' + n));
}

struct FrameLeaseTest : ::testing::Test {
    TempFolder folder;
    FrameStore store;
    JobService jobs; // goes before the store it may hold

    void SetUp() override
    {
        ASSERT_TRUE(store.create(folder.path()));
        for (int n = 1; n <= 3; ++n)
            ASSERT_TRUE(store.addFrame(picture(n), 0, false, 100 * n));
    }
};

using FrameLeaseDeathTest = FrameLeaseTest;

// Every kind of change a command may make to the frames.
struct Change {
    const char* name;
    std::function<void(FrameStore&)> make;
};
const Change kChanges[] = {
    {"add", [](FrameStore& s) { s.addFrame(picture(4)); }},
    {"delete", [](FrameStore& s) { s.deleteFrame(1); }},
    {"delay", [](FrameStore& s) { s.changeFrame(1).delayMs = 5; }},
    {"new picture", [](FrameStore& s) { s.replaceFramePicture(2, picture(5), 0); }},
    {"clear", [](FrameStore& s) { s.clearFrameStore(); }},
    {"unrecorded blocks", [](FrameStore& s) { s.dropUnrecordedBlocks(); }},
    {"replace", [](FrameStore& s) { s.replaceContents(QByteArray(), {}); }},
    {"delete the file", [](FrameStore& s) { s.closeAndDelete(); }},
};

TEST_F(FrameLeaseDeathTest, AChangeByAnyoneButTheJobHoldingTheFramesStopsTheProgram)
{
    if (!kFrameLeaseChecked)
        GTEST_SKIP() << "this build does not check who changes the frames";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        EXPECT_DEATH(
            {
                const HeldJob held(jobs, QStringLiteral("保存动画"), &store);
                change.make(store);
            },
            "while a job holds the frames");
    }
    // The job's own worker changes the store only through its pieces.
    EXPECT_DEATH(
        {
            JobOrder order;
            order.what = QStringLiteral("添加图片");
            order.frames = &store;
            order.work = [this](JobContext&) {
                store.addFrame(picture(4));
                return JobResult::done();
            };
            jobs.start(std::move(order));
            waitForJobs(jobs);
        },
        "a frame added while a job holds the frames");
}

TEST_F(FrameLeaseTest, TheJobChangesTheFramesInItsPiecesAndTheLeaseEndsBeforeItsEnd)
{
    std::vector<bool> leased;
    JobOrder order;
    order.what = QStringLiteral("添加图片");
    order.frames = &store;
    order.work = [&](JobContext& job) {
        const bool ran = job.onWindow([&] {
            leased.push_back(store.leased());
            store.addFrame(picture(4));
            store.changeFrame(2).delayMs = 7;
            store.deleteFrame(1);
        });
        return ran ? JobResult::done() : JobResult::stopped();
    };
    order.finished = [&](const JobResult&) {
        leased.push_back(store.leased());
        store.addFrame(picture(6)); // the window's own again
    };
    ASSERT_TRUE(jobs.start(std::move(order)));
    EXPECT_TRUE(store.leased());
    ASSERT_TRUE(waitForJobs(jobs));
    EXPECT_EQ(leased, (std::vector<bool>{true, false}));
    EXPECT_FALSE(store.leased());
    ASSERT_EQ(store.count(), 4);
    EXPECT_EQ(store.frame(1).delayMs, 7);
    EXPECT_EQ(store.readFramePicture(3), picture(4));
    EXPECT_EQ(store.readFramePicture(4), picture(6));
}

TEST_F(FrameLeaseTest, ASnapshotReadsTheFramesAsTakenThroughADescriptorOfItsOwn)
{
    const FrameSnapshot snapshot = store.snapshot();
    EXPECT_EQ(snapshot.path(), store.path());
    store.addFrame(picture(4));
    store.changeFrame(1).delayMs = 7;
    ASSERT_EQ(snapshot.count(), 3);
    EXPECT_EQ(snapshot.frame(1).delayMs, 100);
    // The store's own file goes; the snapshot's descriptor still reads it.
    store.closeAndDelete();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(snapshot.readFramePicture(n), picture(n)) << n;
    for (const int n : {0, 4}) {
        EXPECT_FALSE(snapshot.readFramePicture(n)) << n;
        EXPECT_FALSE(snapshot.errorText().isEmpty());
    }

    // Of a store with no file: no frames, and a read says why it failed.
    const FrameSnapshot none = store.snapshot();
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.errorText().isEmpty());
    EXPECT_FALSE(none.mapForReading());
}

} // namespace
