// SPDX-License-Identifier: GPL-3.0-or-later
// 保存钮 of the save-animation dialog: the table of output formats, the steps
// every format shares, the sound choice, and the save job.
#pragma once

#include "core/picture_format.h"
#include "export/frames_out.h"
#include "platform/prompts.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

class ExportHost;
struct CoreServices;
struct JobResult;

enum class AnimationFormat { gif, swf, avi, exe };
struct SaveAnimationRequest;

// What choosing a format does to one of the dialog's controls.
enum class OptionSwitch { off, on, kept };

// Why a save did not succeed, as its work found it.
struct SaveFailure {
    QString reason;  // for the log
    QString message; // set: what the user is told instead of "保存失败" (warning icon, no title)
};

// A format's save once its dialogs were answered: the work that writes the file, run by
// the save job on its worker thread. It holds copies of everything it needs from the
// window (the frame store it reads is refused to every other command meanwhile).
using AnimationWrite = std::function<WriteResult(const WriteHooks& hooks, SaveFailure& failure)>;

// One output format: its button in the dialog, the dialog's options it
// switches, its branch, its progress and how a failed write is told.
struct AnimationFormatEntry {
    AnimationFormat format;
    const char* caption;      // the button's text
    const char* control;      // the button's object name
    int buttonLeft;           // the button's place in 分组框1; the buttons follow the table's order
    OptionSwitch gifOptions;  // 次数框, 选择框_算法 and 选择框_交错
    OptionSwitch frameFormat; // 保存格式框
    OptionSwitch frameRate;   // 帧频框
    OptionSwitch newSound;    // 新配音_选框
    // On the window's thread: the branch's checks and dialogs (output file, sound) and a
    // copy of what the write needs. Nothing when the save ends there (cancelled, or
    // refused after saying why).
    std::optional<AnimationWrite> (*prepare)(ExportHost& host, const SaveAnimationRequest& request);
    int passes;              // passes over the frames the write makes (GIF: the palette's, then the writing)
    bool percentProgress;    // 进度条1 counts to 100 instead of a step a frame of each pass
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
    // 选择框_算法, asked anew for every frame on the thread that writes.
    std::function<bool()> dither;
    bool newSound = false; // 新配音_选框
    QString frameRateText; // 帧频框's text
};

// What the save job is called in the status bar.
inline constexpr char kSaveAnimationJob[] = "保存动画";

// program folder + "/lsml": the AVI and SWF branches' temporary folder.
QString exportFolderIn(const QString& programFolder);

// The sound of an AVI, SWF or EXE file: with `newSound` the file picked in an
// open dialog (none when cancelled); otherwise "录制文件.wav" in the temporary
// folder when the recording panel's 选择框_录音 is checked and the file exists.
// Empty: no sound.
QString chooseSound(CoreServices& services, bool newSound, bool recordSound, const QString& filter,
                    const QString& tempFolder);

// "保存成功": how every format's branch reports a written file.
void reportSaveSuccess(CoreServices& services);

// Stops a running recording, refuses an empty frame list, asks for the output file
// and starts the save job ("保存动画"), which writes the animation on a worker thread
// and tells how it ended in one message (nothing when it was stopped). False when no job
// was started: another job runs (the status bar says which), or the save ended before.
// `ended` runs on the window's thread once the job has ended, however it ended.
bool saveAnimation(ExportHost& host, const SaveAnimationRequest& request, std::function<void()> ended = {});
