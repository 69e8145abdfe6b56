// SPDX-License-Identifier: GPL-3.0-or-later
// Steps the branches of 保存钮 share after the common steps: the output and sound
// dialogs, the rate check, and how a write is reported.
#pragma once

#include "export/frames_out.h"
#include "export/save_animation.h"

#include <QString>

class ExportHost;

// The save dialog of a branch (title "保存"); false when cancelled.
bool askOutputFile(ExportHost& host, const QString& filter, const QString& defaultExtension, QString& path);

// The sound choice with the branch's open dialog, the chosen file's bytes handed to
// `use`, which says whether it can use them. False (after saying so) when the file
// cannot be read or used: the branch writes nothing. True when no sound is chosen.
bool readBranchSound(ExportHost& host, const SaveAnimationRequest& request, const QString& filter,
                     const std::function<bool(const QByteArray&)>& use);

// "帧率必须是大于0的数字": a rate of 0 or less, or no number, is refused.
void refuseFrameRate(ExportHost& host);

// Hooks that let the window's events through, stop when it closes and move 进度条1.
WriteHooks windowWriteHooks(ExportHost& host, std::function<void(int)> progress);

// "保存成功" or "保存失败" (with the reason logged; the box's title and icon the
// format's); nothing when the program is ending. 进度条1 goes back to 0 either way.
void reportWrite(ExportHost& host, AnimationFormat format, WriteResult result, const QString& errorText);
