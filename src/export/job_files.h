// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files from a job's worker, in slices short enough that a
// stop is seen between them.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

class JobContext;

// The whole file, or nothing when it cannot be read (`error` says why) or the job was
// stopped meanwhile. `progress` is told the bytes read so far and the file's size.
std::optional<QByteArray> readFileInSlices(JobContext& job, const QString& path, QString* error,
                                           const std::function<void(qint64 done, qint64 total)>& progress = {});

// Writes every byte to the device. A write the system cut short is followed by one that
// says why (a file device takes short writes without an error), so that the device's
// errorString() tells the reason when this is false.
bool writeWhole(QIODevice& device, const char* data, qint64 size);
inline bool writeWhole(QIODevice& device, const QByteArray& bytes)
{
    return writeWhole(device, bytes.constData(), bytes.size());
}

// Writes every byte to the descriptor at its current offset; false, with the reason in
// `error`, when that fails.
bool writeAllTo(int fd, const char* data, qint64 size, QString& error);
