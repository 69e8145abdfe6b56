// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ini_file.h"

#include "platform/gbk.h"
#include "platform/log.h"

#include <QFile>
#include <QSaveFile>

#include <mutex>
#include <optional>
#include <vector>

namespace {

std::mutex& iniLock()
{
    static std::mutex m;
    return m;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file: content bytes [begin, contentEnd), its terminator up to end.
struct Line {
    qsizetype begin = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

std::vector<Line> splitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    const qsizetype n = bytes.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        line.begin = pos;
        line.end = nl < 0 ? n : nl + 1;
        qsizetype ce = nl < 0 ? n : nl;
        if (ce > pos && bytes[ce - 1] == '\r')
            --ce;
        line.contentEnd = ce;
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;          // section or key name, trimmed
    qsizetype equals = -1; // byte offset of '=' in a key line
};

ParsedLine parseLine(const QByteArray& bytes, const Line& line)
{
    ParsedLine p;
    qsizetype i = line.begin;
    while (i < line.contentEnd && isBlank(bytes[i]))
        ++i;
    if (i == line.contentEnd || bytes[i] == ';')
        return p;
    if (bytes[i] == '[') {
        // ']' may be a GBK trail byte: look for it in the decoded text.
        const QString text = fromGbk(bytes.constData() + i + 1, line.contentEnd - i - 1);
        const qsizetype close = text.indexOf(u']');
        p.kind = LineKind::Section;
        p.name = trimBlanks(close < 0 ? text : text.left(close));
        return p;
    }
    // '=' (0x3D) is never part of a two-byte GBK character.
    const qsizetype eq = bytes.indexOf('=', i);
    if (eq < 0 || eq >= line.contentEnd)
        return p;
    p.kind = LineKind::Key;
    p.name = trimBlanks(fromGbk(bytes.constData() + line.begin, eq - line.begin));
    p.equals = eq;
    return p;
}

struct Location {
    int keyLine = -1;          // first line holding the key in a matching section
    int sectionLine = -1;      // header of the first matching section
    int lastKeyInSection = -1; // last key line of that first matching section
};

Location locate(const QByteArray& bytes, const std::vector<Line>& lines, const QString& section, const QString& key,
                bool stopAtKey)
{
    Location loc;
    bool inMatching = false;
    bool inFirst = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const ParsedLine p = parseLine(bytes, lines[size_t(i)]);
        if (p.kind == LineKind::Section) {
            inMatching = sameName(p.name, section);
            inFirst = inMatching && loc.sectionLine < 0;
            if (inFirst)
                loc.sectionLine = i;
        } else if (p.kind == LineKind::Key) {
            if (inFirst)
                loc.lastKeyInSection = i;
            if (inMatching && loc.keyLine < 0 && sameName(p.name, key)) {
                loc.keyLine = i;
                if (stopAtKey)
                    return loc;
            }
        }
    }
    return loc;
}

QString valueOf(const QByteArray& bytes, const Line& line, qsizetype equals)
{
    QString v = trimBlanks(fromGbk(bytes.constData() + equals + 1, line.contentEnd - equals - 1));
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"')
        v = v.mid(1, v.size() - 2);
    return v;
}

// The file's bytes; an empty array for a missing file, nothing when it cannot be used.
std::optional<QByteArray> loadBytes(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.exists())
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件：") + f.errorString();
        return std::nullopt;
    }
    const auto tooLarge = [error] {
        *error = QStringLiteral("文件过大");
        return std::nullopt;
    };
    if (f.size() > IniFile::kMaxFileSize)
        return tooLarge();
    // Read in chunks up to one byte past the limit: the reported size may be wrong.
    QByteArray bytes;
    bytes.reserve(f.size());
    char chunk[16384];
    for (;;) {
        const qint64 n = f.read(chunk, sizeof chunk);
        if (n < 0) {
            *error = QStringLiteral("无法读取文件：") + f.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (bytes.size() > IniFile::kMaxFileSize)
            return tooLarge();
    }
    return bytes;
}

QByteArray lineEnding(const QByteArray& bytes)
{
    const qsizetype nl = bytes.indexOf('\n');
    if (nl > 0 && bytes[nl - 1] == '\r')
        return QByteArrayLiteral("\r\n");
    if (nl >= 0)
        return QByteArrayLiteral("\n");
    return QByteArrayLiteral("\r\n");
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

bool gbkHolds(const QString& s)
{
    return fromGbk(toGbk(s)) == s;
}

// Names that would not read back as the same section and key are refused.
bool namesUsable(const QString& section, const QString& key, QString* error)
{
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    if (s.isEmpty() || hasLineBreak(s) || s.contains(u']') || !gbkHolds(s)) {
        *error = QStringLiteral("节名无效：") + section;
        return false;
    }
    if (k.isEmpty() || hasLineBreak(k) || k.contains(u'=') || k.front() == u';' || k.front() == u'[' || !gbkHolds(k)) {
        *error = QStringLiteral("键名无效：") + key;
        return false;
    }
    return true;
}

} // namespace

QString iniValue(const QByteArray& bytes, const QString& section, const QString& key, const QString& defaultValue)
{
    if (bytes.isEmpty())
        return defaultValue;
    const std::vector<Line> lines = splitLines(bytes);
    const Location loc = locate(bytes, lines, trimBlanks(section), trimBlanks(key), true);
    if (loc.keyLine < 0)
        return defaultValue;
    const Line& line = lines[size_t(loc.keyLine)];
    return valueOf(bytes, line, parseLine(bytes, line).equals);
}

std::optional<QByteArray> iniWithValue(const QByteArray& old, const QString& section, const QString& key,
                                       const QString& value, QString* error)
{
    if (!namesUsable(section, key, error))
        return std::nullopt;
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);

    QString cleanValue = value;
    cleanValue.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray valueBytes = toGbk(cleanValue);
    const QByteArray eol = lineEnding(old);

    const std::vector<Line> lines = splitLines(old);
    const Location loc = locate(old, lines, s, k, true);

    QByteArray out;
    if (loc.keyLine >= 0) {
        // Keep everything up to the '=' and the blanks after it; swap the value.
        const Line& line = lines[size_t(loc.keyLine)];
        qsizetype valueStart = parseLine(old, line).equals + 1;
        while (valueStart < line.contentEnd && isBlank(old[valueStart]))
            ++valueStart;
        out.reserve(old.size() + valueBytes.size());
        out.append(old.constData(), valueStart);
        out.append(valueBytes);
        out.append(old.constData() + line.contentEnd, old.size() - line.contentEnd);
    } else if (loc.sectionLine >= 0) {
        // After the section's last key, or right after its header.
        const int anchor = loc.lastKeyInSection >= 0 ? loc.lastKeyInSection : loc.sectionLine;
        const Line& line = lines[size_t(anchor)];
        const QByteArray newLine = toGbk(k) + '=' + valueBytes;
        out.append(old.constData(), line.end);
        if (line.end == line.contentEnd) {
            // The anchor is the last line and has no line break: give it one.
            out.append(eol);
            out.append(newLine);
        } else if (line.end == old.size() && old.endsWith('\r') && !old.endsWith("\r\n")) {
            // A last line ending in a lone CR only lacks the LF.
            out.append('\n');
            out.append(newLine);
        } else {
            out.append(newLine);
            out.append(eol);
        }
        out.append(old.constData() + line.end, old.size() - line.end);
    } else {
        out = old;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out.append(out.endsWith('\r') ? QByteArray("\n") : eol);
        out.append('[' + toGbk(s) + ']' + eol);
        out.append(toGbk(k) + '=' + valueBytes + eol);
    }
    return out;
}

IniFile::IniFile(QString path) : path_(std::move(path)) {}

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    std::lock_guard guard(iniLock());
    QString why;
    const std::optional<QByteArray> bytes = loadBytes(path_, &why);
    if (!bytes) {
        qCWarning(lcFiles) << "reading" << trimBlanks(section) << trimBlanks(key) << "from" << path_
                           << "gives its default:" << why;
        return defaultValue;
    }
    return iniValue(*bytes, section, key, defaultValue);
}

std::optional<QString> IniFile::readProblem() const
{
    std::lock_guard guard(iniLock());
    QString why;
    if (loadBytes(path_, &why))
        return std::nullopt;
    return why;
}

bool IniFile::write(const QString& section, const QString& key, const QString& value)
{
    std::lock_guard guard(iniLock());
    QString reason;
    if (!namesUsable(section, key, &reason)) {
        error_ = reason;
        return false;
    }
    const std::optional<QByteArray> loaded = loadBytes(path_, &reason);
    if (!loaded) {
        error_ = reason;
        return false;
    }
    const std::optional<QByteArray> out = iniWithValue(*loaded, section, key, value, &reason);
    if (!out) {
        error_ = reason;
        return false;
    }

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("无法创建文件：") + file.errorString();
        return false;
    }
    if (file.write(*out) != out->size()) {
        error_ = QStringLiteral("写入失败：") + file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_ = QStringLiteral("写入失败：") + file.errorString();
        return false;
    }
    error_.clear();
    return true;
}

QString IniFile::errorText() const
{
    std::lock_guard guard(iniLock());
    return error_;
}
