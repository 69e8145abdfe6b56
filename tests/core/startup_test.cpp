// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app_state.h"
#include "core/main_window.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

struct MainWindowSetUp : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    FakePrompts* prompts = nullptr;

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        state->prompts = std::move(fake);
    }
};

TEST_F(MainWindowSetUp, PreparesSettingsAndTheFrameStoreInTheProgramFolder)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("gifpz.ini"), "[\xc2\xbc\xd6\xc6\xc9\xe8\xd6\xc3]\r\n\xc2\xbc\xd6\xc6\xb8\xf1\xca\xbd=5\r\n"));
    ASSERT_TRUE(setUpMainWindow(*state, folder.path()));
    EXPECT_EQ(state->core.settingsPath, folder.file(QStringLiteral("gifpz.ini")));
    EXPECT_EQ(state->core.frameStore.path(), folder.file(QStringLiteral("LSzsj.lz")));
    EXPECT_EQ(state->recording.frameFormat, 5); // 录制格式=5 from the GBK file
    EXPECT_TRUE(prompts->shown.empty());

    tearDownMainWindow(*state);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("LSzsj.lz"))));
    exitProgram(*state);
    exitProgram(*state); // a second run of the exit routine finds nothing left to do
}

TEST_F(MainWindowSetUp, RecordedFramesDefaultToJpeg)
{
    TempFolder folder;
    ASSERT_TRUE(setUpMainWindow(*state, folder.path()));
    EXPECT_EQ(state->recording.frameFormat, 2);
    tearDownMainWindow(*state);
}

TEST_F(MainWindowSetUp, AStoreThatCannotBeMadeIsReported)
{
    TempFolder folder;
    EXPECT_FALSE(setUpMainWindow(*state, folder.file(QStringLiteral("missing"))));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("临时帧文件")));
}

TEST_F(MainWindowSetUp, StoreErrorsReachTheUser)
{
    TempFolder folder;
    ASSERT_TRUE(setUpMainWindow(*state, folder.path()));
    FrameStore& store = state->core.frameStore;
    ASSERT_TRUE(store.addFrame("abc"));
    ASSERT_TRUE(QFile::remove(store.path()));
    ASSERT_TRUE(QFile(store.path()).open(QIODevice::WriteOnly)); // another, empty file now
    ASSERT_TRUE(store.reopen());
    EXPECT_FALSE(store.readFramePicture(1).has_value()); // its bytes are gone
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.startsWith(QStringLiteral("读取帧文件失败")));
    tearDownMainWindow(*state);
}

} // namespace
