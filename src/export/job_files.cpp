// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/job_files.h"

#include "core/jobs.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include <unistd.h>

namespace {

// Bytes read between two looks at the stop request.
constexpr qint64 kReadSlice = qint64(8) << 20;

} // namespace

std::optional<QByteArray> readFileInSlices(JobContext& job, const QString& path, QString* error,
                                           const std::function<void(qint64, qint64)>& progress)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const qint64 size = file.size();
    if (size < 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        return fail(QStringLiteral("file too large"));
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("not enough memory"));
    }
    qint64 done = 0;
    while (done < size) {
        if (job.stopRequested())
            return std::nullopt;
        const qint64 got = file.read(bytes.data() + done, std::min(kReadSlice, size - done));
        if (got < 0)
            return fail(file.errorString());
        if (got == 0)
            break; // the file became shorter while it was read
        done += got;
        if (progress)
            progress(done, size);
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

bool writeWhole(QIODevice& device, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 put = device.write(data, size);
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

bool writeAllTo(int fd, const char* data, qint64 size, QString& error)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}
