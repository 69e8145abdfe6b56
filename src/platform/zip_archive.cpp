// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>
#include <zip.h>

struct ZipArchive::Handle {
    QByteArray bytes; // the archive's bytes when it was opened from memory
    zip_t* zip = nullptr;
};

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

} // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

ZipArchive::~ZipArchive()
{
    if (handle_ && handle_->zip)
        zip_discard(handle_->zip);
}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const QString& path, QString* error)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        setError(error, zipErrorText(code));
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->zip = zip;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

std::unique_ptr<ZipArchive> ZipArchive::openBytes(QByteArray bytes, QString* error)
{
    auto handle = std::make_unique<Handle>();
    handle->bytes = std::move(bytes);
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* source =
        zip_source_buffer_create(handle->bytes.constData(), zip_uint64_t(handle->bytes.size()), 0, &e);
    if (source)
        handle->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
    if (!handle->zip) {
        setError(error, QString::fromLocal8Bit(zip_error_strerror(&e)));
        if (source)
            zip_source_free(source);
        zip_error_fini(&e);
        return nullptr;
    }
    zip_error_fini(&e);
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

bool isSafeZipEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\'))
        return false;
    QString trimmed = name;
    if (trimmed.endsWith(u'/'))
        trimmed.chop(1); // a folder entry
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& part : trimmed.split(separators)) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        if (part.contains(u':')) // a drive part ("C:")
            return false;
        for (const QChar c : part) {
            if (c.unicode() < 0x20)
                return false;
        }
    }
    return true;
}

std::optional<QList<ZipEntry>> ZipArchive::checkedEntries(const ZipLimits& limits, QString* error)
{
    const zip_int64_t count = zip_get_num_entries(handle_->zip, 0);
    if (count < 0 || count > limits.maxEntries) {
        setError(error, QStringLiteral("压缩包的条目太多"));
        return std::nullopt;
    }
    QList<ZipEntry> entries;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(handle_->zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE)) {
            setError(error, QStringLiteral("压缩包的条目 %1 无法读取").arg(i));
            return std::nullopt;
        }
        ZipEntry entry;
        entry.index = i;
        entry.name = QString::fromUtf8(st.name);
        entry.folder = entry.name.endsWith(u'/');
        if (!isSafeZipEntryName(entry.name)) {
            setError(error, QStringLiteral("压缩包的条目“%1”会写到程序文件夹之外").arg(entry.name));
            return std::nullopt;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(handle_->zip, zip_uint64_t(i), 0, &opsys, &attributes) != 0) {
            setError(error, QStringLiteral("压缩包的条目“%1”无法读取").arg(entry.name));
            return std::nullopt;
        }
        if (opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                setError(error, QStringLiteral("压缩包的条目“%1”是链接或特殊文件").arg(entry.name));
                return std::nullopt;
            }
            if (type == S_IFDIR)
                entry.folder = true;
            entry.executable = (mode & S_IXUSR) != 0;
        }
        if (st.size > zip_uint64_t(limits.maxEntryBytes)) {
            setError(error, QStringLiteral("压缩包的条目“%1”太大").arg(entry.name));
            return std::nullopt;
        }
        entry.size = qint64(st.size);
        total += entry.size;
        if (total > limits.maxTotalBytes) {
            setError(error, QStringLiteral("压缩包解开后太大"));
            return std::nullopt;
        }
        entries.append(entry);
    }
    return entries;
}

std::optional<QByteArray> ZipArchive::read(const ZipEntry& entry, QString* error)
{
    zip_file_t* file = zip_fopen_index(handle_->zip, zip_uint64_t(entry.index), 0);
    if (!file) {
        setError(error, QString::fromLocal8Bit(zip_strerror(handle_->zip)));
        return std::nullopt;
    }
    QByteArray bytes(entry.size, Qt::Uninitialized);
    qint64 got = 0;
    bool ok = true;
    while (got < entry.size) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, zip_uint64_t(entry.size - got));
        if (n <= 0) {
            ok = false;
            break;
        }
        got += n;
    }
    char extra = 0;
    if (ok && zip_fread(file, &extra, 1) != 0) // more than stated, or a read error at the end
        ok = false;
    if (!ok)
        setError(error, QStringLiteral("压缩包的条目“%1”已损坏").arg(entry.name));
    zip_fclose(file);
    return ok ? std::optional<QByteArray>(bytes) : std::nullopt;
}

namespace {

bool writeEntry(ZipArchive& archive, const ZipEntry& entry, const QString& target, QString* error)
{
    const std::optional<QByteArray> bytes = archive.read(entry, error);
    if (!bytes)
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        setError(error, QStringLiteral("无法建立文件夹 %1").arg(QFileInfo(target).absolutePath()));
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit()) {
        setError(error, QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));
        return false;
    }
    if (entry.executable)
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

// The archive with its entries, every one checked; nothing when it is refused.
std::optional<std::pair<std::unique_ptr<ZipArchive>, QList<ZipEntry>>>
openChecked(const QString& path, const ZipLimits& limits, QString* error)
{
    std::unique_ptr<ZipArchive> archive = ZipArchive::openFile(path, error);
    if (!archive)
        return std::nullopt;
    std::optional<QList<ZipEntry>> entries = archive->checkedEntries(limits, error);
    if (!entries)
        return std::nullopt;
    return std::make_pair(std::move(archive), std::move(*entries));
}

} // namespace

bool extractZip(const QString& archivePath, const QString& folder, const ZipLimits& limits, QString* error)
{
    auto opened = openChecked(archivePath, limits, error);
    if (!opened)
        return false;
    auto& [archive, entries] = *opened;
    const QDir dir(folder);
    for (const ZipEntry& entry : entries) {
        const QString target = dir.filePath(entry.name);
        if (entry.folder) {
            if (!QDir().mkpath(target)) {
                setError(error, QStringLiteral("无法建立文件夹 %1").arg(target));
                return false;
            }
            continue;
        }
        if (!writeEntry(*archive, entry, target, error))
            return false;
    }
    return true;
}

bool extractZipEntry(const QString& archivePath, const QString& entryName, const QString& targetPath,
                     const ZipLimits& limits, QString* error)
{
    auto opened = openChecked(archivePath, limits, error);
    if (!opened)
        return false;
    auto& [archive, entries] = *opened;
    for (const ZipEntry& entry : entries) {
        if (!entry.folder && entry.name == entryName)
            return writeEntry(*archive, entry, targetPath, error);
    }
    setError(error, QStringLiteral("压缩包中没有 %1").arg(entryName));
    return false;
}
