// SPDX-License-Identifier: GPL-3.0-or-later
// 保存钮 of the save-animation dialog: the table of output formats, the steps
// every format shares and the sound choice.
#pragma once

#include "core/picture_format.h"
#include "platform/prompts.h"

#include <QString>

#include <functional>
#include <span>

class ExportHost;
struct CoreGlobals;

enum class AnimationFormat { gif, swf, avi, exe };
struct SaveAnimationRequest;

// What choosing a format does to one of the dialog's controls.
enum class OptionSwitch { off, on, kept };

// One output format: its button in the dialog, the dialog's options it
// switches, its writer, and how a failed write is told.
struct AnimationFormatEntry {
    AnimationFormat format;
    const char* caption;      // the button's text
    const char* control;      // the button's object name
    int buttonLeft;           // the button's place in 分组框1; the buttons follow the table's order
    OptionSwitch gifOptions;  // 次数框, 选择框_算法 and 选择框_交错
    OptionSwitch frameFormat; // 保存格式框
    OptionSwitch frameRate;   // 帧频框
    OptionSwitch newSound;    // 新配音_选框
    void (*write)(ExportHost& host, const SaveAnimationRequest& request);
    const char* failedTitle; // the title of "保存失败" (none when null)
    PromptIcon failedIcon;   // and its icon
};

// The entry of every format, in AnimationFormat order.
std::span<const AnimationFormatEntry> animationFormats();
const AnimationFormatEntry& animationFormatEntry(AnimationFormat format);

// The dialog's choices when 保存钮 was pressed.
struct SaveAnimationRequest {
    AnimationFormat format = AnimationFormat::gif;
    PictureFormat frameFormat = PictureFormat::asCaptured; // 保存格式框's item
    QString loopText;                                      // 次数框's text
    bool interlaced = false;                               // 选择框_交错
    std::function<bool()> dither;                          // 选择框_算法, read anew for every frame
    bool newSound = false;                                 // 新配音_选框
    QString frameRateText;                                 // 帧频框's text
};

// program folder + "/lsml": the AVI and SWF branches' temporary folder.
QString exportFolderIn(const QString& programFolder);

// The sound of an AVI, SWF or EXE file: with `newSound` the file picked in an
// open dialog (none when cancelled); otherwise "录制文件.wav" in the temporary
// folder when the recording panel's 选择框_录音 is checked and the file exists.
// Empty: no sound.
QString chooseSound(CoreGlobals& core, bool newSound, bool recordSound, const QString& filter,
                    const QString& tempFolder);

// "保存成功": how every format's branch reports a written file.
void reportSaveSuccess(CoreGlobals& core);

// Stops a running recording, refuses an empty frame list, asks for the output
// file and writes the animation. The dialog stays open.
void saveAnimation(ExportHost& host, const SaveAnimationRequest& request);
