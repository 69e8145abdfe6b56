// SPDX-License-Identifier: GPL-3.0-or-later
// Key texts from the settings file (GBK bytes): registering one removes its blanks and
// gives one code per "+"-separated piece; a text is usable only when no piece is 0.
#include "platform/gbk.h"
#include "recording/hotkey_manager.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString read = fromGbk(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString text = read;
    HotkeyManager manager;
    manager.registerHotkey(text, QStringLiteral("录制"), nullptr);
    if (text.contains(QLatin1Char(' ')) || manager.entries().size() != 1)
        abort();
    const QStringList codes = manager.entries()[0].keyCodes.split(QLatin1Char('+'));
    if (codes.size() != text.count(QLatin1Char('+')) + 1)
        abort();
    bool anyZero = false;
    for (const QString& code : codes) {
        bool ok = false;
        const int value = code.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            abort();
        anyZero = anyZero || value == 0;
    }
    if (keyTextUsable(read) && (anyZero || codes.size() > 3))
        abort();
    manager.unregisterHotkey(text);
    if (!manager.entries().empty())
        abort();
    return 0;
}
