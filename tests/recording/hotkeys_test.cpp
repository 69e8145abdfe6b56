// SPDX-License-Identifier: GPL-3.0-or-later
// The program's hotkeys over a fake window: the keys read at start-up, what each one
// does, and changing a key as the settings dialog does.
#include "core/settings.h"
#include "platform/gbk.h"
#include "recording/hotkey_manager.h"
#include "recording/hotkey_settings_dialog.h"
#include "recording/hotkeys.h"
#include "recording/recording_fixture.h"
#include "support/held_job.h"

#include <QComboBox>
#include <QPushButton>

#include <map>

namespace {

class FakeHotkeyHost final : public HotkeyHost {
public:
    explicit FakeHotkeyHost(FakeRecordingHost& recording) : recording_(recording) {}
    RecordingHost& recordingHost() override { return recording_; }
    HotkeyManager& hotkeyManager() override { return manager; }
    Settings& settings() override { return *recording_.coreState.settings; }
    Prompts& prompts() override { return *recording_.coreState.prompts; }
    QWidget* dialogParent() override { return nullptr; }
    void setHotkeyCaption(const QString& name, const QString& caption) override { captions[name] = caption; }

    HotkeyManager manager;
    std::map<QString, QString> captions;

private:
    FakeRecordingHost& recording_;
};

struct Hotkeys : RecordingFixture {
    FakeHotkeyHost hotkeys{host};

    void SetUp() override { source->screens = {solidPicture(40, 30, qRgb(1, 2, 3))}; }
    void writeKeys(const QString& section)
    {
        ASSERT_TRUE(host.folder.write(QStringLiteral("gifpz.ini"), toGbk(section)));
    }
    // Presses and releases the keys of a key-code text in order.
    void press(std::initializer_list<int> codes)
    {
        for (int code : codes)
            hotkeys.manager.keyMessage(KeyMessage::Down, code);
        hotkeys.manager.keyMessage(KeyMessage::Up, *codes.begin());
    }
    std::map<QString, QString> registered() const
    {
        std::map<QString, QString> byCodes;
        for (const HotkeyEntry& e : hotkeys.manager.entries())
            byCodes[e.keyCodes] = e.parameter;
        return byCodes;
    }
};

TEST_F(Hotkeys, AnEmptySectionGivesTheDefaultKeysAndCaptions)
{
    registerStartupHotkeys(hotkeys);
    EXPECT_EQ(registered(),
              (std::map<QString, QString>{
                  {"113", "录制"}, {"114", "暂停"}, {"115", "截图"}, {"17+81", "圈选"}, {"17+75", "选择窗口"}}));
    EXPECT_EQ(hotkeys.captions, (std::map<QString, QString>{{"录制", "录制停止  F2"},
                                                            {"暂停", "暂停  F3"},
                                                            {"截图", "截图至帧  F4"},
                                                            {"圈选", "圈选录制区域  Ctrl+Q"}}));
    EXPECT_TRUE(hotkeys.manager.hookInstalled());
    EXPECT_TRUE(prompts->shown.empty()); // the offscreen platform has nobody to tell
}

TEST_F(Hotkeys, KeysFromTheSettingsWithBlanksAndTheirCaptions)
{
    writeKeys(QStringLiteral("[快捷键]\r\n录制=Ctrl + F5\r\n暂停=\" F7\"\r\n截图=F2\r\n"));
    registerStartupHotkeys(hotkeys);
    EXPECT_EQ(hotkeys.captions["录制"], "录制停止  Ctrl+F5");
    EXPECT_EQ(hotkeys.captions["暂停"], "暂停   F7"); // only 暂停 shows its key as read
    EXPECT_EQ(registered()["17+116"], "录制");
    EXPECT_EQ(registered()["118"], "暂停");
    EXPECT_EQ(registered()["113"], "截图");
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(Hotkeys, AKeyThatCannotBeReadKeepsItsDefaultAndSaysSo)
{
    writeKeys(QStringLiteral("[快捷键]\r\n录制=Ctrl+Numm\r\n圈选=\r\n截图=F4\r\n"));
    registerStartupHotkeys(hotkeys);
    EXPECT_EQ(registered()["113"], "录制");
    EXPECT_EQ(registered()["17+81"], "圈选");
    EXPECT_EQ(hotkeys.captions["录制"], "录制停止  F2");
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("录制=Ctrl+Numm（使用默认的 F2）")));
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("圈选=（使用默认的 Ctrl+Q）")));
    EXPECT_FALSE(prompts->shown[0].text.contains(QStringLiteral("截图")));
    // The file keeps what the user wrote.
    EXPECT_EQ(host.coreState.settings->read(kSectionHotkeys, kKeyHotkeyRecord), "Ctrl+Numm");
}

TEST_F(Hotkeys, EachHotkeyRunsItsAction)
{
    registerStartupHotkeys(hotkeys);
    press({113}); // F2
    EXPECT_EQ(rec().recorderState, RecorderState::recording);
    press({114}); // F3
    EXPECT_TRUE(rec().paused);
    press({114});
    EXPECT_FALSE(rec().paused);
    press({115}); // F4 while recording does nothing
    press({113});
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    const int frames = store().count();
    press({115});
    EXPECT_EQ(store().count(), frames + 1);
    press({17, 75}); // Ctrl+K
    EXPECT_TRUE(host.picking);
    press({17, 75});
    EXPECT_FALSE(host.picking);
    press({17, 81}); // Ctrl+Q
    ASSERT_TRUE(rec().regionOverlay);
    EXPECT_TRUE(rec().regionOverlay->isVisible());
    delete rec().regionOverlay.data();
    dispatchHotkey(hotkeys, QStringLiteral("其他")); // an unknown name does nothing
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
}

TEST_F(Hotkeys, HotkeysThatChangeTheFramesWaitForAJob)
{
    registerStartupHotkeys(hotkeys);
    press({113});
    ASSERT_EQ(rec().recorderState, RecorderState::recording);
    {
        const HeldJob saving(host.coreState.jobs);
        press({113});
        EXPECT_EQ(rec().recorderState, RecorderState::recording);
        press({114}); // pausing changes no frame
        EXPECT_TRUE(rec().paused);
    }
    press({113});
    EXPECT_EQ(rec().recorderState, RecorderState::idle);
    const int frames = store().count();
    {
        const HeldJob saving(host.coreState.jobs, QStringLiteral("保存动画"), &host.coreState.frameStore);
        press({115});
        EXPECT_EQ(store().count(), frames);
    }
}

TEST_F(Hotkeys, ChangingAKeyReplacesTheActionsKeyAndSavesTheTextAsTyped)
{
    registerStartupHotkeys(hotkeys);
    ASSERT_TRUE(changeHotkey(hotkeys, QStringLiteral("录制"), QStringLiteral("Ctrl + F6")));
    EXPECT_EQ(host.coreState.settings->read(kSectionHotkeys, kKeyHotkeyRecord), "Ctrl + F6");
    EXPECT_EQ(hotkeys.captions["录制"], "录制停止  Ctrl+F6");
    EXPECT_EQ(registered().count("113"), 0u); // F2 no longer records
    press({17, 117});
    EXPECT_EQ(rec().recorderState, RecorderState::recording);
    press({17, 117});
    EXPECT_EQ(rec().recorderState, RecorderState::idle);

    // 暂停 takes F4 from 截图: F4 pauses, and 截图 has no key left to show.
    ASSERT_TRUE(changeHotkey(hotkeys, QStringLiteral("暂停"), QStringLiteral("F4")));
    EXPECT_EQ(registered()["115"], "暂停");
    EXPECT_EQ(registered().count("114"), 0u);
    EXPECT_EQ(hotkeys.captions["暂停"], "暂停  F4");
    EXPECT_EQ(hotkeys.captions["截图"], "截图至帧");
}

TEST_F(Hotkeys, AKeyTextThatNamesNoKeyIsRefused)
{
    registerStartupHotkeys(hotkeys);
    const auto before = registered();
    for (const char* text : {"Ctrl+", "Alt+Numm", "", "Ctrl+Shift+A+B"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(changeHotkey(hotkeys, QStringLiteral("录制"), QString::fromUtf8(text)));
        EXPECT_TRUE(prompts->shown.back().text.startsWith(QStringLiteral("无法识别的快捷键：")));
    }
    EXPECT_EQ(registered(), before);
    EXPECT_EQ(host.coreState.settings->read(kSectionHotkeys, kKeyHotkeyRecord), "F2");
}

TEST_F(Hotkeys, TheDialogShowsTheSavedKeysAndItsButtonsChangeThem)
{
    writeKeys(QStringLiteral("[快捷键]\r\n圈选=Ctrl + W\r\n"));
    registerStartupHotkeys(hotkeys);
    HotkeySettingsDialog dialog(hotkeys);
    EXPECT_EQ(dialog.windowTitle(), "设置");
    const std::map<QString, QString> shown = {{"截图", "F4"}, {"录制", "F2"}, {"暂停", "F3"}, {"圈选", "Ctrl + W"}};
    for (const auto& [name, key] : shown) {
        ASSERT_NE(dialog.keyBox(name), nullptr) << name.toStdString();
        EXPECT_EQ(dialog.keyBox(name)->currentText(), key);
        EXPECT_TRUE(dialog.keyBox(name)->isEditable());
        EXPECT_EQ(dialog.changeButton(name)->text(), "修改");
    }
    EXPECT_EQ(dialog.keyBox("录制")->count(), 14);
    dialog.keyBox("截图")->setCurrentText(QStringLiteral("Shift+F9"));
    dialog.changeButton("截图")->click();
    EXPECT_EQ(registered()["16+120"], "截图");
    EXPECT_EQ(host.coreState.settings->read(kSectionHotkeys, kKeyHotkeyScreenshot), "Shift+F9");
}

} // namespace
