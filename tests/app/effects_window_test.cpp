// SPDX-License-Identifier: GPL-3.0-or-later
// The effect windows opened from the real main window's menus: their frames reach the
// frame panel, and 添加 waits while the frames are busy.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "effects/typing_effect_dialog.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct EffectsWindow : RealWindowTest {
    void SetUp() override { makeWindow(); }

    TypingEffectDialog* openTyping(const char* item)
    {
        window->menus().action(QString::fromUtf8(item))->trigger();
        return window->findChild<TypingEffectDialog*>();
    }
};

TEST_F(EffectsWindow, TypingFromTheMenuAppendsAFramePerLetterToThePanel)
{
    QPointer<TypingEffectDialog> dialog = openTyping("特效/打字效果");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->speedBox()->text(), window->framePanel()->delayBox()->text());
    dialog->textBox()->setPlainText(QStringLiteral("ab"));
    dialog->addButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(prompts->texts(), QStringList{"添加完毕"});
    EXPECT_EQ(state->core.frameStore.count(), 2);
    EXPECT_EQ(window->framePanel()->rowCount(), 2);
    EXPECT_NE(state->core.frameStore.frame(1).digest, state->core.frameStore.frame(2).digest);
    // 进度条1 is empty again (a range of 0 to 0 would show it busy).
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_GT(window->progressBar()->maximum(), 0);
}

TEST_F(EffectsWindow, TheBoardShowsTheSelectedFrameAsTheEffectLeftIt)
{
    BoardGlobals& board = state->board;
    const QSize size = board.canvases.mainBoard.size();
    for (const QRgb colour : {qRgb(200, 30, 30), qRgb(30, 200, 30)}) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(colour);
        ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(frame), 0, true, 100));
    }
    window->framePanel()->selectRow(0);
    ASSERT_EQ(state->core.currentFrame, 1);
    const QImage before = board.canvases.mainBoard.image().copy();
    auto frameOne = [&] {
        return decodePicture(*state->core.frameStore.readFramePicture(1))->convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_EQ(before, frameOne()) << "the board shows the frame chosen";

    // 附加到选中帧及后面帧, the mode the dialog opens with: "W" is drawn over the frame.
    QPointer<TypingEffectDialog> dialog = openTyping("特效/打字效果");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->placementBox()->currentText(), "附加到选中帧及后面帧");
    dialog->textBox()->setPlainText(QStringLiteral("W"));
    dialog->addButton()->click();
    EXPECT_EQ(prompts->texts(), QStringList{"添加完毕"});
    EXPECT_EQ(window->framePanel()->currentRow(), 0);
    ASSERT_NE(frameOne(), before) << "the effect drew over the selected frame";
    EXPECT_EQ(board.canvases.mainBoard.image(), frameOne()) << "the board shows it as it is now";
}

TEST_F(EffectsWindow, AddWaitsWhileRecordingPlayingOrSaving)
{
    const std::function<void(bool)> busy[] = {
        [this](bool on) { state->recording.recordingOpen = on; },
        [this](bool on) { state->recording.playbackOpen = on; },
        [this](bool on) { // a save job under way
            static std::atomic<bool> saving{false};
            saving = on;
            if (on)
                ASSERT_TRUE(state->core.jobs.start(JobSpec{QStringLiteral("保存动画"),
                                                           [](JobContext&) {
                                                               while (saving)
                                                                   std::this_thread::sleep_for(
                                                                       std::chrono::milliseconds(1));
                                                               return JobResult::done();
                                                           },
                                                           {},
                                                           0}));
            else
                ASSERT_TRUE(waitForJobs(state->core.jobs));
        },
    };
    for (const auto& setBusy : busy) {
        prompts->shown.clear();
        QPointer<TypingEffectDialog> dialog = openTyping("弹出/添加打字效果");
        ASSERT_TRUE(dialog);
        dialog->textBox()->setPlainText(QStringLiteral("ab"));
        setBusy(true);
        dialog->addButton()->click();
        setBusy(false);
        EXPECT_EQ(prompts->texts(), QStringList{"录制、播放或保存时不能添加效果帧"});
        EXPECT_EQ(state->core.frameStore.count(), 0);
        ASSERT_TRUE(dialog);
        delete dialog;
    }
}

} // namespace
