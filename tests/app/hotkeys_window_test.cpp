// SPDX-License-Identifier: GPL-3.0-or-later
// The hotkeys of the real window where no key can be watched system-wide (the offscreen
// platform): the program's own windows still see them, and 工具/设置 changes them.
#include "app/app_state.h"
#include "app/main_window.h"
#include "core/settings.h"
#include "recording/hotkey_settings_dialog.h"
#include "recording/recording_fixture.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

struct HotkeysWindow : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    std::shared_ptr<FakeCaptureSource> source = std::make_shared<FakeCaptureSource>();
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        state->core.prompts = std::make_unique<FakePrompts>();
        source->screens = {solidPicture(64, 48, qRgb(10, 200, 30))};
        state->recording.captureSource = source;
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        state->recording.minimiseWhileRecording = false;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    // A key typed into the panel's window, the way the keyboard delivers it.
    void type(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow* handle = target->window()->windowHandle();
        ASSERT_NE(handle, nullptr);
        if (modifiers & Qt::ControlModifier)
            QTest::keyPress(handle, Qt::Key_Control);
        QTest::keyClick(handle, key, modifiers);
        if (modifiers & Qt::ControlModifier)
            QTest::keyRelease(handle, Qt::Key_Control);
    }
    RecorderState recorder() const { return state->recording.recorderState; }
};

TEST_F(HotkeysWindow, KeysTypedIntoTheProgramsWindowsRunTheirActions)
{
    RecordingPanel* panel = window->recordingPanel();
    type(panel, Qt::Key_F2);
    EXPECT_EQ(recorder(), RecorderState::recording);
    EXPECT_EQ(panel->recordButton()->text(), "停止(&L)");
    type(window.get(), Qt::Key_F3);
    EXPECT_EQ(panel->pauseButton()->text(), "继续(&T)");
    type(window.get(), Qt::Key_F3);
    type(window.get(), Qt::Key_F2);
    EXPECT_EQ(recorder(), RecorderState::idle);
    const int frames = state->core.frameStore.count();
    type(window.get(), Qt::Key_F4);
    EXPECT_EQ(state->core.frameStore.count(), frames + 1);
    type(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(state->recording.regionOverlay);
    delete state->recording.regionOverlay.data();
}

TEST_F(HotkeysWindow, TheSettingsDialogMovesRecordingToAnotherKey)
{
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<HotkeySettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->keyBox("录制")->setCurrentText(QStringLiteral("F6"));
        dialog->changeButton("录制")->click();
        caption = window->menus().action(QStringLiteral("录制/录制/停止"))->text();
        dialog->close();
    });
    window->menus().action(QStringLiteral("工具/设置"))->trigger();
    EXPECT_EQ(caption, "录制停止  F6");
    EXPECT_EQ(state->core.settings->read(kSectionHotkeys, kKeyHotkeyRecord), "F6");

    type(window.get(), Qt::Key_F2);
    EXPECT_EQ(recorder(), RecorderState::idle);
    type(window.get(), Qt::Key_F6);
    EXPECT_EQ(recorder(), RecorderState::recording);
    type(window.get(), Qt::Key_F6);
    EXPECT_EQ(recorder(), RecorderState::idle);
}

TEST_F(HotkeysWindow, TheHotkeysEndWithTheWindow)
{
    HotkeyManager& manager = *state->recording.hotkeyManager;
    EXPECT_EQ(manager.entries().size(), 5u);
    window.reset();
    EXPECT_TRUE(manager.entries().empty());
    EXPECT_FALSE(manager.hookInstalled());
}

} // namespace
