// SPDX-License-Identifier: GPL-3.0-or-later
// ZIP archives for tests, written with libzip: entries with any name, folders and links.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

struct ZipItem {
    QString name;
    QByteArray bytes;
    enum Kind { File, Folder, Link, Executable } kind = File;
};

// The archive's bytes; empty when libzip failed.
inline QByteArray buildZip(const QList<ZipItem>& items)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.zip")));
    int code = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return {};
    for (const ZipItem& item : items) {
        const QByteArray name = item.name.toUtf8();
        zip_int64_t index = -1;
        if (item.kind == ZipItem::Folder) {
            index = zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the items' bytes when the archive is closed, while they still live.
            zip_source_t* source = zip_source_buffer(zip, item.bytes.constData(), zip_uint64_t(item.bytes.size()), 0);
            index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(zip);
            return {};
        }
        mode_t mode = 0;
        if (item.kind == ZipItem::Link)
            mode = S_IFLNK | 0777;
        else if (item.kind == ZipItem::Executable)
            mode = S_IFREG | 0755;
        else if (item.kind == ZipItem::File)
            mode = S_IFREG | 0644;
        if (mode)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return {};
    }
    QFile f(dir.filePath(QStringLiteral("t.zip")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
