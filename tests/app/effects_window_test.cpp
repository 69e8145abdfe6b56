// SPDX-License-Identifier: GPL-3.0-or-later
// The effect windows opened from the real main window's menus: their frames reach the
// frame panel, and 添加 waits while the frames are busy.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "effects/typing_effect_dialog.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct EffectsWindow : RealWindowTest {
    void SetUp() override
    {
        makeWindow();
    }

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
}

TEST_F(EffectsWindow, AddWaitsWhileRecordingPlayingOrSaving)
{
    const std::function<void(bool)> busy[] = {
        [this](bool on) { state->recording.recordingOpen = on; },
        [this](bool on) { state->recording.playbackOpen = on; },
        [this](bool on) { state->exporting.savingAnimation = on; },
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
