// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "gifpz.ini": its sections, keys and defaults, and reading and
// writing them. Nothing is cached: every read reads the file, every write writes it.
#pragma once

#include "platform/ini_file.h"

#include <QString>

#include <functional>
#include <optional>

inline constexpr char kSettingsFileName[] = "gifpz.ini";

inline constexpr char kSectionVersion[] = "版本";
inline constexpr char kSectionHotkeys[] = "快捷键";
inline constexpr char kSectionRecording[] = "录制设置";
inline constexpr char kSectionDrawing[] = "绘图";

// 版本
inline constexpr char kKeyVersion[] = "版本号";
// The update server's address ("http://host:port"; none: no check) and the public
// keys that sign update files (hex, separated by ","; none: nothing is installed).
inline constexpr char kKeyUpdateAddress[] = "更新地址";
inline constexpr char kKeyUpdateKeys[] = "更新公钥";
// 快捷键
inline constexpr char kKeyHotkeyRecord[] = "录制";
inline constexpr char kKeyHotkeyPause[] = "暂停";
inline constexpr char kKeyHotkeyScreenshot[] = "截图";
inline constexpr char kKeyHotkeyRegion[] = "圈选";
// 录制设置
inline constexpr char kKeyMinimizeWhileRecording[] = "最小化";
inline constexpr char kKeyRecordFormat[] = "录制格式";
inline constexpr char kKeyRecordCursor[] = "记光标";
inline constexpr char kKeyLoopPlayback[] = "循环播放";
inline constexpr char kKeyFramesPerSecond[] = "每秒帧数";
inline constexpr char kKeyFrameLimit[] = "录制帧数";
inline constexpr char kKeySizeLimit[] = "限定大小";
inline constexpr char kKeySaveFrameFormat[] = "帧格式";
inline constexpr char kKeyDither[] = "抖动算法";
inline constexpr char kKeyInterlace[] = "IL交错方式";
// 绘图
inline constexpr char kKeyPenWidth[] = "画笔粗细";
inline constexpr char kKeyPenColour[] = "画笔颜色";
inline constexpr char kKeyBrushColour[] = "刷子颜色";
inline constexpr char kKeyTextColour[] = "文本颜色";
inline constexpr char kKeyFontSize[] = "字体大小";
inline constexpr char kKeyBoardBackground[] = "画板背景色";
inline constexpr char kKeySprayRange[] = "喷射范围";
inline constexpr char kKeySpraySpeed[] = "喷射速度";
inline constexpr char kKeySprayColour[] = "喷枪颜色";

inline constexpr char kSettingTrue[] = "真";
inline constexpr char kSettingFalse[] = "假";

// One key of the settings file with the value a missing key reads as (UTF-8 texts).
struct SettingEntry {
    const char* section;
    const char* key;
    const char* defaultValue;
};

// Every key of the settings file.
inline constexpr SettingEntry kSettingEntries[] = {
    {kSectionVersion, kKeyVersion, ""},
    {kSectionVersion, kKeyUpdateAddress, ""},
    {kSectionVersion, kKeyUpdateKeys, ""},
    {kSectionHotkeys, kKeyHotkeyRecord, "F2"},
    {kSectionHotkeys, kKeyHotkeyPause, "F3"},
    {kSectionHotkeys, kKeyHotkeyScreenshot, "F4"},
    {kSectionHotkeys, kKeyHotkeyRegion, "Ctrl+Q"},
    {kSectionRecording, kKeyMinimizeWhileRecording, kSettingTrue},
    {kSectionRecording, kKeyRecordFormat, "2"},
    {kSectionRecording, kKeyRecordCursor, kSettingFalse},
    {kSectionRecording, kKeyLoopPlayback, kSettingFalse},
    {kSectionRecording, kKeyFramesPerSecond, "3"},
    {kSectionRecording, kKeyFrameLimit, "不限"},
    {kSectionRecording, kKeySizeLimit, "512"},
    {kSectionRecording, kKeySaveFrameFormat, "无"},
    {kSectionRecording, kKeyDither, kSettingTrue},
    {kSectionRecording, kKeyInterlace, kSettingFalse},
    {kSectionDrawing, kKeyPenWidth, "1"},
    {kSectionDrawing, kKeyPenColour, "0"},
    {kSectionDrawing, kKeyBrushColour, "16777215"},
    {kSectionDrawing, kKeyTextColour, "0"},
    {kSectionDrawing, kKeyFontSize, "9"},
    {kSectionDrawing, kKeyBoardBackground, "16777215"},
    {kSectionDrawing, kKeySprayRange, "10"},
    {kSectionDrawing, kKeySpraySpeed, "50"},
    {kSectionDrawing, kKeySprayColour, ""},
};

// The default of a key of the table; nothing for a key the table does not hold.
std::optional<QString> settingDefault(const QString& section, const QString& key);

// The settings file's path in a folder: folder + "/gifpz.ini".
QString settingsPathIn(const QString& folder);

class Settings {
public:
    // reportError receives one message per failed write (may be empty: no report).
    explicit Settings(QString path, std::function<void(const QString&)> reportError = {});

    QString path() const;

    // The key's value, or its default from the table (empty for a key not in it).
    QString read(const QString& section, const QString& key) const;
    // The value as a number, truncated; a value that is no number gives 0.
    int readInt(const QString& section, const QString& key) const;
    // True exactly when the value is "真".
    bool readBool(const QString& section, const QString& key) const;

    // Writes at once. A failure is reported once through reportError and gives false.
    bool write(const QString& section, const QString& key, const QString& value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool writeInt(const QString& section, const QString& key, int value);

    // A key of section "绘图" with the caller's default (not the table's).
    QString readDrawingSetting(const QString& key, const QString& defaultText = {}) const;
    bool writeDrawingSetting(const QString& key, const QString& value);

    // At start-up: when the file is there but cannot be read, says so once through
    // reportError ("defaults in use") and leaves the file alone for the rest of the run:
    // writes are then skipped (and logged) without a message each. True when the file
    // can be used.
    bool checkReadable();
    bool leftAlone() const { return leftAlone_; }

private:
    IniFile ini_;
    std::function<void(const QString&)> reportError_;
    bool leftAlone_ = false;
};
