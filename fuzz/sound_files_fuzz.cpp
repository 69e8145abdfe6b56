// SPDX-License-Identifier: GPL-3.0-or-later
// The sound readers (WAV chunks, MP3 frames, MP3 inside FLV, and the movie's sound
// made of them) on arbitrary bytes: everything they hand back lies within the input.
#include "export/sound_files.h"
#include "export/swf_writer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<WavSound> wav = parseWav(bytes)) {
        if (wav->data.size() > bytes.size() || wav->format.size() > bytes.size()
            || wav->data.size() % wav->blockAlign != 0)
            abort();
    }
    if (const std::optional<Mp3Sound> mp3 = parseMp3(bytes)) {
        for (const Mp3Frame& f : mp3->frames)
            if (f.offset < 0 || f.length <= 0 || f.offset + f.length > bytes.size())
                abort();
    }
    if (const std::optional<QByteArray> flv = mp3FromFlv(bytes)) {
        if (flv->size() > bytes.size())
            abort();
    }
    readSwfSound(bytes);
    return 0;
}
