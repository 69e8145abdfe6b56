// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP packages of an update on arbitrary bytes, in memory: every entry that passes the
// checks stays inside the folder, and reading it gives exactly its stated size.
#include "platform/zip_archive.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

// Packages up to this size: room for many entries and for entries that inflate to the
// entry limit below.
constexpr size_t kMaxInput = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ZipLimits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    limits.maxEntries = 1000;
    QString error;
    std::unique_ptr<ZipArchive> archive = ZipArchive::openBytes(bytes, &error);
    if (!archive)
        return 0;
    const auto entries = archive->checkedEntries(limits, &error);
    if (!entries)
        return 0;
    for (const ZipEntry& entry : *entries) {
        if (!isSafeZipEntryName(entry.name) || entry.size > limits.maxEntryBytes)
            abort();
        if (entry.folder)
            continue;
        const auto read = archive->read(entry, &error);
        if (read && read->size() != entry.size)
            abort();
    }
    return 0;
}
