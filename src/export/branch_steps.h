// SPDX-License-Identifier: GPL-3.0-or-later
// Steps the branches of 保存钮 share: the output and sound dialogs, the rate check and
// the sound's reading on the window's thread before the save job starts, and how the
// job's end is told.
#pragma once

#include "export/save_animation.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ExportHost;
struct CoreServices;
struct JobResult;

// The save dialog of a branch (title "保存"); false when cancelled.
bool askOutputFile(ExportHost& host, const QString& filter, const QString& defaultExtension, QString& path);

// The sound choice with the branch's open dialog: the chosen file's path, empty for no sound.
QString chooseBranchSound(ExportHost& host, const SaveAnimationRequest& request, const QString& filter);

// The chosen sound file's bytes, read by the save job (nothing for no sound). When the
// file cannot be read or `use` cannot use its bytes, false with `failure` saying so
// ("无法使用声音文件：name"): the branch writes nothing.
bool readBranchSound(const QString& soundPath, const std::function<bool(const QByteArray&)>& use, SaveFailure& failure);

// "帧率必须是大于0的数字": a rate of 0 or less, or no number, is refused.
void refuseFrameRate(ExportHost& host);

// "保存失败：" and the reason as the user is told it (writeFailureReason), or "保存失败"
// alone when there is none.
QString saveFailedText(const QString& reason);

// The one message at the end of a save job: "保存成功" when it was done; when it failed,
// `message` or else saveFailedText of the reason (the box's title and icon the format's),
// the reason logged; nothing when it was stopped.
void reportWrite(CoreServices& services, AnimationFormat format, const JobResult& result, const QString& message);
