// SPDX-License-Identifier: GPL-3.0-or-later
// The update server's version list on arbitrary bytes: an offer, when there is one,
// names another version than the recorded one and at least one file.
#include "update/version_list.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// The transfer stops at 64 KiB; longer lists never reach the parser.
constexpr size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString recorded = QStringLiteral("3.0.0.0");
    const auto offer = readVersionList(bytes, recorded);
    if (offer && (offer->version.isEmpty() || offer->version == recorded || offer->files.isEmpty()))
        abort();
    return 0;
}
