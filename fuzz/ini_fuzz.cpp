// SPDX-License-Identifier: GPL-3.0-or-later
// INI service on arbitrary file bytes, in memory as IniFile reads and writes them: reads
// must not crash, and a write must change nothing but the written key's line (or add
// the key, or the section and the key). The first input byte picks the section and key;
// the rest is the file.
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "platform/text_number.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The pick byte and the largest file IniFile parses (IniFile::kMaxFileSize).
constexpr size_t kMaxInput = 1 + 4 * 1024 * 1024;

struct Lines {
    std::vector<QByteArray> contents; // one CR before the LF (or at the very end) dropped
    std::vector<qsizetype> starts;    // byte offset of each line, then the file size
};

Lines splitLines(const QByteArray& bytes)
{
    Lines lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        qsizetype ce = nl < 0 ? bytes.size() : nl;
        if (ce > pos && bytes[ce - 1] == '\r')
            --ce;
        lines.contents.push_back(bytes.mid(pos, ce - pos));
        lines.starts.push_back(pos);
        pos = nl < 0 ? bytes.size() : nl + 1;
    }
    lines.starts.push_back(bytes.size());
    return lines;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static_assert(kMaxInput == 1 + IniFile::kMaxFileSize);
    if (size == 0 || size > kMaxInput)
        return 0;

    const QString sections[] = {"s", " S ", QStringLiteral("版本"), QStringLiteral("录制设置"),
                                fromGbk(QByteArray("\x81\x5d"))};
    const QString keys[] = {"k", "K", QStringLiteral("版本号"), QStringLiteral("最小化")};
    const QString values[] = {"v1", QStringLiteral("真"), "a\r\nk=x", ""};
    const uint8_t pick = data[0];
    const QString& section = sections[pick % 5];
    const QString& key = keys[(pick / 5) % 4];
    const QString& value = values[(pick / 20) % 4];

    const QByteArray before(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Text and number conversions of the same bytes.
    const QString text = fromGbk(before);
    check(text.size() <= before.size());
    check(!std::isnan(textToReal(text)));
    (void)textToInt(text);
    (void)gbkLength(text);

    // Each section name with the picked key: blanks, letter case and GBK names.
    for (const QString& s : sections)
        (void)iniValue(before, s, key, "d");

    QString error;
    const std::optional<QByteArray> written = iniWithValue(before, section, key, value, &error);
    check(written.has_value());
    const QByteArray& after = *written;
    QString expected = value;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    check(iniValue(after, section, key, "<none>") == expected);

    // The first input and one in a thousand after it go through a file as well: IniFile
    // reads and writes what the in-memory service gives (a file write is synced to
    // disk, too slow for every input).
    static int inputs = 0;
    if (inputs++ % 1000 == 0) {
        static QTemporaryDir dir;
        const QString path = dir.filePath("fuzz.ini");
        QFile file(path);
        check(dir.isValid() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
              && file.write(before) == before.size());
        file.close();
        IniFile ini(path);
        check(ini.read(section, key, "d") == iniValue(before, section, key, "d"));
        check(ini.write(section, key, value));
        check(file.open(QIODevice::ReadOnly) && file.readAll() == after);
    }

    // Equal lines from the front and from the back; what is left is the change.
    const Lines a = splitLines(before);
    const Lines b = splitLines(after);
    const size_t na = a.contents.size();
    const size_t nb = b.contents.size();
    size_t front = 0;
    while (front < na && front < nb && a.contents[front] == b.contents[front])
        ++front;
    size_t back = 0;
    while (back < na - front && back < nb - front && a.contents[na - 1 - back] == b.contents[nb - 1 - back])
        ++back;
    const size_t removed = na - front - back;
    const size_t added = nb - front - back;
    // One line replaced, one key line added, a section header and a key line added,
    // or nothing when the key already held the value.
    check((removed == 1 && added == 1) || (removed == 0 && added <= 2));

    // Byte-exact: the lines in front (with their line breaks) and the lines behind.
    if (front < na) {
        const qsizetype head = a.starts[front];
        check(after.left(head) == before.left(head));
    } else {
        check(after.startsWith(before)); // only added at the end
    }
    const qsizetype tail = before.size() - a.starts[na - back];
    check(after.size() >= tail && after.right(tail) == before.right(tail));
    return 0;
}
