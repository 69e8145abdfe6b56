// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes other programs choose: a process's command line (/proc/<pid>/cmdline) and a
// window's WM_CLASS. Reading them and matching the editor's names must never crash.
// The first byte splits the input between the two.
#include "export/photoshop_transfer.h"
#include "platform/desktop_windows.h"
#include "platform/process_list.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const size_t cut = 1 + (size - 1) * data[0] / 255;
    const QByteArray cmdline(reinterpret_cast<const char*>(data + 1), qsizetype(cut - 1));
    const QByteArray wmClass(reinterpret_cast<const char*>(data + cut), qsizetype(size - cut));
    ProcessEntry process;
    process.pid = 1;
    process.argv0 = commandWord(cmdline);
    process.comm = QString::fromLocal8Bit(wmClass.left(15));
    (void)processRuns(process, kImageReadyExe);
    (void)processRuns(process, kPhotoshopExe);
    const QStringList names = parseWindowClass(wmClass);
    if (names.size() > 2)
        __builtin_trap();
    for (const QString& name : names)
        (void)isDocumentClass(name);
    return 0;
}
