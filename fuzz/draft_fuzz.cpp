// SPDX-License-Identifier: GPL-3.0-or-later
// Draft files from outside: taking one apart must refuse damage cleanly, and what it
// accepts must describe blocks that lie in its picture part.
#include "codec/picture.h"
#include "export/draft_format.h"

#include "fuzz_application.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kMaxInput = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ensureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto draft = parseDraft(bytes);
    if (!draft)
        return 0;
    for (const FrameRecord& r : draft->frames)
        if (r.offset < 0 || r.length < 0 || r.offset + r.length + kFrameSeparatorSize > draft->picturePart.size())
            std::abort();
    for (const DraftShape& s : draft->shapes) {
        if (s.pictureNumber < 0 || size_t(s.pictureNumber) > draft->pictures.size() || s.shape.points.isEmpty())
            std::abort();
        (void)encodeShapeRecord(s.shape, s.pictureNumber);
    }
    for (const QByteArray& picture : draft->pictures)
        (void)decodePicture(picture);
    return 0;
}
