// SPDX-License-Identifier: GPL-3.0-or-later
// The effect windows opened from the real main window's menus: their frames reach the
// frame panel, 添加 waits while the frames are busy, and a run goes off the window's
// thread: it stops from its window or with the main window, and a failed write ends it
// with one message.
#include "app/app_state.h"
#include "board/frame_display.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "core/frame_marks.h"
#include "effects/colour_text_effect_dialog.h"
#include "effects/snow_effect_dialog.h"
#include "effects/typing_effect_dialog.h"
#include "support/fakes.h"
#include "support/held_job.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(waitForJobs(state->core.jobs));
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
    BoardState& board = state->board;
    const QSize size = board.canvases.mainBoard.size();
    for (const QRgb colour : {qRgb(200, 30, 30), qRgb(30, 200, 30)}) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(colour);
        ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(frame), 0, true, 100));
    }
    window->framePanel()->selectRow(0);
    ASSERT_EQ(state->core.currentFrame, 1);
    ASSERT_TRUE(waitForFramesShown(board.canvases));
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
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    EXPECT_EQ(prompts->texts(), QStringList{"添加完毕"});
    EXPECT_EQ(window->framePanel()->currentRow(), 0);
    ASSERT_TRUE(waitForFramesShown(board.canvases));
    ASSERT_NE(frameOne(), before) << "the effect drew over the selected frame";
    EXPECT_EQ(board.canvases.mainBoard.image(), frameOne()) << "the board shows it as it is now";
}

// A lay-over run that changed the selected frame's delay: 选中帧延迟 shows the delay the
// frame has now, and the next colour text window takes it.
TEST_F(EffectsWindow, TheDelayBoxShowsTheSelectedFramesDelayAfterARun)
{
    const QSize size = state->board.canvases.mainBoard.size();
    for (const qint32 delay : {1000, 100}) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(qRgb(90, 90, 90));
        ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(frame), 0, true, delay));
    }
    window->framePanel()->selectRow(0);
    ASSERT_EQ(window->framePanel()->delayBox()->text(), "1000");
    QPointer<TypingEffectDialog> dialog = openTyping("特效/打字效果");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->placementBox()->currentText(), "附加到选中帧及后面帧");
    dialog->textBox()->setPlainText(QStringLiteral("ab"));
    dialog->speedBox()->setText(QStringLiteral("200"));
    dialog->addButton()->click();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_EQ(state->core.frameStore.frame(1).delayMs, 200) << "the first frame was split";
    EXPECT_EQ(window->framePanel()->currentRow(), 0);
    EXPECT_EQ(window->framePanel()->delayBox()->text(), "200");
    window->menus().action(QStringLiteral("特效/变色文字"))->trigger();
    auto* colours = window->findChild<ColorTextEffectDialog*>();
    ASSERT_TRUE(colours);
    EXPECT_EQ(colours->delayBox()->text(), "200");
    delete colours;
}

TEST_F(EffectsWindow, AddWaitsWhileRecordingPlayingOrAnotherJobRuns)
{
    // A recording or a playback: a message.
    const std::function<void(bool)> busy[] = {
        [this](bool on) { state->recording.recordingOpen = on; },
        [this](bool on) { state->recording.playbackOpen = on; },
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
        EXPECT_TRUE(dialog->addButton()->isEnabled());
        delete dialog;
    }

    // Another job, such as a save: the status bar says what runs.
    prompts->shown.clear();
    std::optional<HeldJob> save(std::in_place, state->core.jobs, QStringLiteral("保存动画"));
    ASSERT_TRUE(save->started());
    QPointer<TypingEffectDialog> dialog = openTyping("弹出/添加打字效果");
    ASSERT_TRUE(dialog);
    dialog->textBox()->setPlainText(QStringLiteral("ab"));
    dialog->addButton()->click();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("正在保存动画，请等它完成后再试"));
    EXPECT_TRUE(prompts->texts().isEmpty());
    save.reset();
    EXPECT_EQ(state->core.frameStore.count(), 0);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    delete dialog;
}

// Esc, the close box and 取消 of the effect's window, and the main window closing, stop
// a run midway: the frames made so far stay, the panel's rows follow them, nothing is
// said, and the effect's window closes.
TEST_F(EffectsWindow, ARunStopsMidwayFromItsWindowOrWithTheMainWindow)
{
    struct Way {
        const char* name;
        std::function<void(TypingEffectDialog*)> stop;
    };
    const Way ways[] = {
        {"Esc", [](TypingEffectDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"the close box", [](TypingEffectDialog* d) { d->close(); }},
        {"取消", [](TypingEffectDialog* d) { d->cancelButton()->click(); }},
        {"the main window closing", [this](TypingEffectDialog*) { window->close(); }}, // the last way
    };
    FrameStore& store = state->core.frameStore;
    const int letters = 400;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        prompts->shown.clear();
        QPointer<TypingEffectDialog> dialog = openTyping("特效/打字效果");
        ASSERT_TRUE(dialog);
        dialog->textBox()->setPlainText(QString(letters, QLatin1Char('a')));
        dialog->addButton()->click();
        ASSERT_TRUE(waitUntil([&] { return store.count() >= 2; }));
        QElapsedTimer stopping;
        stopping.start();
        way.stop(dialog);
        ASSERT_TRUE(waitForJobs(state->core.jobs));
        const qint64 ms = stopping.elapsed();
        EXPECT_LT(ms, 1000) << "the run ended " << ms << " ms after the stop";
        EXPECT_GE(store.count(), 2);
        EXPECT_LT(store.count(), letters);
        EXPECT_EQ(window->framePanel()->rowCount(), store.count());
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog);
        ASSERT_TRUE(store.clearFrameStore());
        rebuildFrameRows(store, window->frameView());
    }
}

// A frame of many large flakes takes long: 进度条1 counts the flakes as they are drawn, and
// closing the main window stops the frame at once, keeping none of it.
TEST_F(EffectsWindow, ClosingTheWindowStopsASnowFrameAtOnce)
{
    window->menus().action(QStringLiteral("特效/雪花效果"))->trigger();
    QPointer<SnowEffectDialog> dialog = window->findChild<SnowEffectDialog*>();
    ASSERT_TRUE(dialog);
    SnowPathBoard* paths = dialog->pathBoard();
    paths->startSnowPath(QPoint(40, 2));
    paths->drawSnowPath(QPoint(40, 160));
    paths->endSnowPath();
    dialog->keepPathButton()->click();
    dialog->countBox()->setText(QStringLiteral("100000"));
    dialog->smallestBox()->setText(QStringLiteral("400"));
    dialog->largestBox()->setText(QStringLiteral("400"));
    dialog->framesBox()->setText(QStringLiteral("3"));
    dialog->placementBox()->setCurrentText(QStringLiteral("帧列表后"));
    dialog->addButton()->click();
    ASSERT_TRUE(state->core.jobs.busy());
    ASSERT_TRUE(waitUntil([&] { return window->progressBar()->value() > 0; }));
    EXPECT_EQ(state->core.frameStore.count(), 0) << "the bar moved within the first frame";
    QElapsedTimer closing;
    closing.start();
    window->close();
    const qint64 ms = closing.elapsed();
    EXPECT_LT(ms, 1000) << "closing took " << ms << " ms";
    EXPECT_FALSE(state->core.jobs.busy());
    EXPECT_EQ(state->core.frameStore.count(), 0);
    EXPECT_EQ(window->framePanel()->rowCount(), 0);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// A write that fails (as on a full disk) ends the run with one message naming the reason,
// not one per frame and no "添加完毕"; the frames written before it stay, and the window
// stays open to try again.
TEST_F(EffectsWindow, AFailedWriteEndsTheRunWithOneMessage)
{
    FrameStore& store = state->core.frameStore;
    QPointer<TypingEffectDialog> dialog = openTyping("特效/打字效果");
    ASSERT_TRUE(dialog);
    dialog->textBox()->setPlainText(QStringLiteral("abcdef"));
    // The second frame's picture: each frame is written as its picture and a separator.
    store.byteFileForTest().failReadOrWrite(2);
    dialog->addButton()->click();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    store.byteFileForTest().failReadOrWrite(-1);
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts->texts().front().startsWith(QStringLiteral("写入帧文件失败：")));
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(window->framePanel()->rowCount(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    delete dialog;
}

} // namespace
