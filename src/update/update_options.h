// SPDX-License-Identifier: GPL-3.0-or-later
// Transfer limits of the update: time-outs (without a byte arriving) and sizes.
#pragma once

#include "platform/zip_archive.h"

#include <QtGlobal>

struct UpdateOptions {
    int listTimeoutMs = 10000;
    int transferTimeoutMs = 10000;
    // How long the new program may take to answer its check run.
    int startCheckTimeoutMs = 10000;
    qint64 maxListBytes = 64 * 1024;
    qint64 maxSignatureBytes = 1024;
    qint64 maxFileBytes = 512LL * 1024 * 1024;
    ZipLimits zipLimits;
};
