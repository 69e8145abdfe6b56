// SPDX-License-Identifier: GPL-3.0-or-later
// The self-playing branch of 保存钮: the player program, "$#@*&$", the compressed
// payload (every frame's picture as stored, each followed by "#!%^&$!*", then every
// delay in decimal milliseconds followed by "|"), "$#@*&$", an optional "MP3" or
// "WAV" sound section ended by "$#@*&$", and the 1,324-byte pad.
#pragma once

#include "export/frames_out.h"
#include "export/save_animation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ExportHost;
class FrameSnapshot;

inline constexpr char kExeSeparator[] = "$#@*&$";
inline constexpr quint32 kExePayloadMagic = 0x033E0F0D;
inline constexpr int kExePadSize = 1324;

// The player carried by the program, written unchanged at the head of every file.
QByteArrayView playerProgram();

// "PADDINGXXPADDING" 82 times, then "PADDINGXXPAD".
QByteArray exePad();

// The sound section's tag and file bytes; an empty tag: no sound.
struct ExeSound {
    QByteArray tag; // "MP3" or "WAV"
    QByteArray bytes;
};

// Writes the whole file in one pass through the write loop: the payload's length is
// known from the frame list before it is compressed. Fails when the store's file is
// missing, a frame cannot be read or is no whole picture (pictureIsWhole), the payload
// passes 4 GiB or a write fails; the file
// is made executable.
// The payload is compressed in pieces on `compressingThreads` threads (-1: as many
// as the machine has; 0: every piece stored uncompressed); the file's bytes do not
// depend on the number of threads.
WriteResult writeExeFile(const FrameSnapshot& frames, QByteArrayView player, const ExeSound& sound, const QString& path,
                         const WriteHooks& hooks, QString* errorText = nullptr, int compressingThreads = -1);

// The self-playing branch of saveAnimation: the output and sound dialogs, then the write
// (the sound read first).
std::optional<AnimationWrite> prepareExe(ExportHost& host, const SaveAnimationRequest& request);
