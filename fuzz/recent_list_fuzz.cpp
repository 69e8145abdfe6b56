// SPDX-License-Identifier: GPL-3.0-or-later
// The recently-used list of the file chooser on arbitrary bytes: reading must not crash,
// and every path it gives is an absolute local path.
#include "dialogs/folder_listing.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& path : readRecentFiles(bytes))
        if (!path.startsWith(QLatin1Char('/')))
            std::abort();
    return 0;
}
