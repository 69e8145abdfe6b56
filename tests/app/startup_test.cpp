// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board_widget.h"
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct MainWindowTest : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    FakePrompts* prompts = nullptr;
    TempFolder folder;

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        state->core.prompts = std::move(fake);
    }
    // GBK bytes of a settings file.
};

TEST_F(MainWindowTest, CreatedEventSetsTheProgramUp)
{
    {
        MainWindow window(*state, folder.path());
        ASSERT_TRUE(window.ready());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Tamberly"));
        EXPECT_EQ(state->core.settingsPath, folder.file(QStringLiteral("gifpz.ini")));
        EXPECT_EQ(state->core.frameStore.path(), folder.file(QStringLiteral("LSzsj.lz")));
        EXPECT_EQ(state->core.frameFormat, PictureFormat::jpeg);
        EXPECT_TRUE(prompts->shown.empty());

        // Both panels open and checked; the properties panel closed; 全屏 and 最小化 checked.
        ASSERT_NE(window.framePanel(), nullptr);
        ASSERT_NE(window.recordingPanel(), nullptr);
        EXPECT_TRUE(window.framePanel()->isVisible());
        EXPECT_TRUE(window.recordingPanel()->isVisible());
        EXPECT_TRUE(window.menus().action(QStringLiteral("工具/帧控制面板"))->isChecked());
        EXPECT_TRUE(window.menus().action(QStringLiteral("工具/录制面板"))->isChecked());
        EXPECT_FALSE(window.menus().action(QStringLiteral("工具/属性面板"))->isChecked());
        EXPECT_TRUE(window.menus().action(QStringLiteral("录制/录制区域/全屏"))->isChecked());
        EXPECT_TRUE(window.menus().action(QStringLiteral("录制/录制时最小化"))->isChecked());

        // Hotkey captions with the default keys.
        EXPECT_EQ(window.menus().action(QStringLiteral("录制/录制/停止"))->text(), QStringLiteral("录制停止  F2"));
        EXPECT_EQ(window.menus().action(QStringLiteral("录制/暂停"))->text(), QStringLiteral("暂停  F3"));
        EXPECT_EQ(window.menus().action(QStringLiteral("工具/截图为帧"))->text(), QStringLiteral("截图至帧  F4"));
        EXPECT_EQ(window.menus().action(QStringLiteral("录制/圈选录制区域"))->text(),
                  QStringLiteral("圈选录制区域  Ctrl+Q"));

        // Work boards and drawing defaults.
        EXPECT_EQ(state->board.canvases.compositeBoard.size(), state->board.canvases.mainBoard.size());
        EXPECT_EQ(state->board.canvases.hitTestBoard.backgroundColour(), 0xEBEBEBu);
        EXPECT_EQ(state->board.canvases.mainBoard.penWidth(), 1);
        EXPECT_EQ(state->board.canvases.compositeBoard.brushColour(), 0xFFFFFFu);
    }
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("LSzsj.lz"))));
    // Another copy of the program takes the free store name before our exit steps run.
    ASSERT_TRUE(folder.write(QStringLiteral("LSzsj.lz"), "theirs"));
    exitProgram(*state);
    EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), "theirs");
    EXPECT_FALSE(state->core.settings);
    EXPECT_FALSE(state->core.prompts);
    EXPECT_EQ(state->board.document.shapeList.count(), 0);
    exitProgram(*state); // a second run of the exit routine finds nothing left to do
    EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), "theirs");
}

TEST_F(MainWindowTest, SettingsShapeTheStart)
{
    // 快捷键: 暂停=" F3" (the blank kept), 截图="F 3"; 录制设置: 最小化=假, 录制格式=5
    ASSERT_TRUE(
        folder.write(QStringLiteral("gifpz.ini"), toGbk(QStringLiteral("[快捷键]\r\n暂停=\" F3\"\r\n截图=F 3\r\n"
                                                                       "[录制设置]\r\n最小化=假\r\n录制格式=5\r\n"))));
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    EXPECT_FALSE(window.menus().action(QStringLiteral("录制/录制时最小化"))->isChecked());
    EXPECT_EQ(state->core.frameFormat, PictureFormat::png);
    EXPECT_EQ(window.menus().action(QStringLiteral("工具/截图为帧"))->text(), QStringLiteral("截图至帧  F3"));
    EXPECT_EQ(window.menus().action(QStringLiteral("录制/暂停"))->text(), QStringLiteral("暂停   F3"));
}

TEST_F(MainWindowTest, AStoreThatCannotBeMadeIsReported)
{
    MainWindow window(*state, folder.file(QStringLiteral("missing")));
    EXPECT_FALSE(window.ready());
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("临时帧文件")));
}

TEST_F(MainWindowTest, PanelsArePlacedWhenOpened)
{
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    window.show();
    window.move(100, 80);
    // Close both panels with the menu, then open them again: they follow the window.
    window.toggleFramePanel();
    window.toggleRecordingPanel();
    EXPECT_FALSE(window.framePanel()->isVisible());
    EXPECT_FALSE(window.menus().action(QStringLiteral("工具/帧控制面板"))->isChecked());
    window.toggleFramePanel();
    window.toggleRecordingPanel();
    const QRect main = window.frameGeometry();
    EXPECT_EQ(window.framePanel()->frameGeometry().topLeft(), QPoint(main.left() + main.width(), main.top()));
    const QRect rec = window.recordingPanel()->frameGeometry();
    EXPECT_EQ(rec.left(), main.left() + (main.width() - rec.width()) / 2);
    EXPECT_EQ(rec.top(), main.top() + main.height());

    // Closing a panel with its close box hides it and clears its check mark.
    window.framePanel()->close();
    EXPECT_FALSE(window.framePanel()->isVisible());
    EXPECT_FALSE(window.menus().action(QStringLiteral("工具/帧控制面板"))->isChecked());
}

TEST_F(MainWindowTest, ProgressBarFollowsTheClientArea)
{
    MainWindow window(*state, folder.path());
    window.show();
    window.clientArea()->resize(700, 500);
    EXPECT_EQ(window.progressBar()->y(), 475);
    EXPECT_EQ(window.progressBar()->width(), 700);
}

TEST_F(MainWindowTest, StoreErrorsReachTheUser)
{
    MainWindow window(*state, folder.path());
    FrameStore& store = state->core.frameStore;
    ASSERT_TRUE(store.addFrame("abc"));
    ASSERT_TRUE(QFile::remove(store.path()));
    ASSERT_TRUE(QFile(store.path()).open(QIODevice::WriteOnly)); // another, empty file now
    ASSERT_TRUE(store.reopen());
    EXPECT_FALSE(store.readFramePicture(1).has_value()); // its bytes are gone
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.startsWith(QStringLiteral("读取帧文件失败")));
}

TEST_F(MainWindowTest, AnUnreadableSettingsFileIsReportedOnceAndLeftAlone)
{
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* reason;
    } cases[] = {
        {"too large",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(IniFile::kMaxFileSize + 1));
         },
         "文件过大"},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, "无法读取文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const QString path = own.file(QStringLiteral("gifpz.ini"));
        c.make(path);
        const QFileInfo before(path);
        prompts->shown.clear();
        {
            MainWindow window(*state, own.path());
            ASSERT_TRUE(window.ready());
            ASSERT_EQ(prompts->shown.size(), 1u);
            EXPECT_TRUE(prompts->shown[0].text.startsWith(QStringLiteral("无法读取设置文件 gifpz.ini：")
                                                          + QString::fromUtf8(c.reason)));
            // Defaults are in use, and changing an option says nothing more.
            EXPECT_EQ(state->core.frameFormat, PictureFormat::jpeg);
            window.menus().action(QStringLiteral("录制/录制时最小化"))->trigger();
            EXPECT_EQ(prompts->shown.size(), 1u);
        }
        EXPECT_EQ(prompts->shown.size(), 1u); // nor does closing
        const QFileInfo after(path);
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        exitProgram(*state);
        state = initProgram();
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        state->core.prompts = std::move(fake);
    }
}

} // namespace
