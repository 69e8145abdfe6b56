// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exe_writer.h"

// The player's bytes, linked in as data by the build.
extern "C" const char _binary_tamberly_player_start[];
extern "C" const char _binary_tamberly_player_end[];

QByteArrayView playerProgram()
{
    return QByteArrayView(_binary_tamberly_player_start, _binary_tamberly_player_end - _binary_tamberly_player_start);
}
