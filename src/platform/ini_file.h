// SPDX-License-Identifier: GPL-3.0-or-later
// INI files in GBK, read and written key by key.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The value of the key in a file's bytes, as IniFile::read gives it.
QString iniValue(const QByteArray& bytes, const QString& section, const QString& key, const QString& defaultValue = {});
// The file's bytes with the key set, as IniFile::write writes them; nothing, and why in
// `error`, when the section or key name is refused.
std::optional<QByteArray> iniWithValue(const QByteArray& bytes, const QString& section, const QString& key,
                                       const QString& value, QString* error);

// One INI file on disk. Every call reads the file afresh; every write rewrites it at
// once. Section and key names match without regard to letter case or surrounding
// blanks. A write changes only the bytes of the key it writes (or adds the key, or
// the section and the key) and replaces the file atomically. One process-wide lock
// serialises all reads and writes of all IniFile objects.
class IniFile {
public:
    // Files larger than this are not parsed: reads give defaults, writes fail.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    explicit IniFile(QString path);

    QString path() const { return path_; }

    // The value of the key, trimmed of blanks and of one pair of surrounding double
    // quotes; defaultValue when the file, the section or the key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue = {}) const;

    // Sets the key to value, creating the file, the section or the key when missing.
    // Line breaks in the value become spaces. On failure the file is left as it was,
    // errorText() says why and the result is false.
    bool write(const QString& section, const QString& key, const QString& value);

    // Why the last write failed; empty after a successful one.
    QString errorText() const;

    // Why the file cannot be read (too large, a folder, no permission); nothing when it
    // can, or when it is missing (every value then has its default).
    std::optional<QString> readProblem() const;

private:
    QString path_;
    QString error_;
};
