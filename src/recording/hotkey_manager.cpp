// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/hotkey_manager.h"

#include "platform/gbk.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The named keys in table order: each name with its code ("s" before the code of a key
// typed with Shift).
std::vector<std::pair<QString, QString>> namedKeys()
{
    std::vector<std::pair<QString, QString>> keys;
    auto add = [&keys](const QString& name, const QString& code) { keys.emplace_back(name, code); };
    for (int n = 1; n <= 12; ++n)
        add(QStringLiteral("F%1").arg(n), QString::number(111 + n));
    const char* const fixed[][2] = {
        {"-", "189"},       {"=", "187"},       {"`", "192"},     {"·", "192"},       {"[", "219"},
        {";", "186"},       {"；", "186"},      {"：", "186"},    {"’", "222"},       {"‘", "222"},
        {",", "188"},       {"，", "188"},      {".", "190"},     {"。", "190"},      {"/", "191"},
        {"\\", "220"},      {"空格键", "32"},   {" ", "32"},      {"Enter", "13"},    {"回车键", "13"},
        {"CapsLock", "20"}, {"Esc", "27"},      {"Tab", "9"},     {"Backspace", "8"}, {"退格键", "8"},
        {"Ctrl", "17"},     {"Shift", "16"},    {"Alt", "18"},    {"NumLock", "144"}, {"ScrollLock", "145"},
        {"Pause", "19"},    {"PageDown", "34"}, {"PageUp", "33"}, {"Home", "36"},     {"End", "35"},
        {"Del", "46"},      {"Ins", "45"},      {"Break", "3"},   {"下移", "40"},     {"上移", "38"},
        {"左移", "37"},     {"右移", "39"},     {"↓", "40"},      {"↑", "38"},        {"←", "37"},
        {"→", "39"},        {"UP", "38"},       {"DOWN", "40"},   {"LEFT", "37"},     {"RIGHT", "39"},
    };
    for (const auto& row : fixed)
        add(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
    for (int n = 0; n <= 9; ++n)
        add(QStringLiteral("Num%1").arg(n), QString::number(96 + n));
    const char* const keypadAndShifted[][2] = {
        {"Num.", "110"}, {"Num+", "107"}, {"Num-", "109"}, {"Num*", "106"}, {"Num/", "111"},      {"NumEnter", "13"},
        {"!", "s49"},    {"@", "s50"},    {"#", "s51"},    {"$", "s52"},    {"%", "s53"},         {"^", "s54"},
        {"&", "s55"},    {"*", "s56"},    {"(", "s57"},    {")", "s48"},    {"_", "s189"},        {"+", "s187"},
        {"{", "s219"},   {"}", "s221"},   {":", "s186"},   {"\"", "s222"},  {"“", "s222"},        {"”", "s222"},
        {"<", "s188"},   {">", "s190"},   {"?", "s191"},   {"|", "s220"},   {"开始菜单键", "92"}, {"快捷菜单键", "93"},
    };
    for (const auto& row : keypadAndShifted)
        add(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
    return keys;
}

QString buildKeyNameTable()
{
    QString table;
    for (const auto& [name, code] : namedKeys())
        table += QLatin1Char(',') + name + QLatin1Char(' ') + code;
    table += QLatin1Char(',');
    return table;
}

// The codes by case-folded name; of names that fold alike the first in the table.
QHash<QString, int> buildKeyCodes()
{
    QHash<QString, int> codes;
    for (const auto& [name, code] : namedKeys()) {
        const QString folded = name.toCaseFolded();
        if (!codes.contains(folded))
            codes.insert(folded, (code.startsWith(QLatin1Char('s')) ? code.mid(1) : code).toInt());
    }
    return codes;
}

QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}

} // namespace

const QString& keyNameTable()
{
    static const QString table = buildKeyNameTable();
    return table;
}

int keyNameToCode(const QString& name)
{
    // An empty name (the end of "Ctrl+") would find the blank after the "," entry.
    if (name.isEmpty())
        return 0;
    // One byte: letters and digits are their own codes (lower case as upper case).
    if (gbkLength(name) == 1 && name.size() == 1) {
        const QChar c = name.at(0);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return c.unicode();
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            return c.toUpper().unicode();
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode();
    }
    static const QHash<QString, int> codes = buildKeyCodes();
    return codes.value(name.toCaseFolded(), 0);
}

QString keyCodesOf(const QString& keyText)
{
    if (!keyText.contains(QLatin1Char('+')))
        return QString::number(keyNameToCode(keyText));
    QStringList codes;
    for (const QString& piece : keyText.split(QLatin1Char('+')))
        codes << QString::number(keyNameToCode(piece));
    return codes.join(QLatin1Char('+'));
}

bool keyTextUsable(const QString& keyText)
{
    const QString codes = keyCodesOf(withoutBlanks(keyText));
    const QStringList pieces = codes.split(QLatin1Char('+'));
    // The watch holds at most three keys.
    return pieces.size() <= 3 && !pieces.contains(QStringLiteral("0"));
}

HotkeyManager::~HotkeyManager()
{
    if (hookInstalled())
        uninstallHook();
}

void HotkeyManager::registerHotkey(QString& keyText, const QString& parameter, HotkeyCallback callback)
{
    keyText = withoutBlanks(keyText);
    HotkeyEntry entry{keyCodesOf(keyText), parameter, std::move(callback), keyText};
    for (HotkeyEntry& existing : entries_)
        if (existing.keyCodes == entry.keyCodes) {
            existing = std::move(entry);
            return;
        }
    entries_.push_back(std::move(entry));
}

void HotkeyManager::unregisterHotkey(QString& keyText)
{
    keyText = withoutBlanks(keyText);
    const QString codes = keyCodesOf(keyText);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->keyCodes == codes) {
            entries_.erase(it);
            return;
        }
}

KeyWatch::Mode HotkeyManager::installHook()
{
    if (!watch_) {
        watch_ = std::make_unique<KeyWatch>([this](KeyMessage message, int code) { keyMessage(message, code); });
        watch_->start();
    }
    return watch_->mode();
}

QString HotkeyManager::hookLimit() const
{
    return watch_ && watch_->mode() == KeyWatch::Mode::OwnWindows ? watch_->unavailableReason() : QString();
}

void HotkeyManager::uninstallHook()
{
    watch_.reset();
    entries_.clear();
    heldKeys_ = {};
    lastKeyDown_ = 0;
}

void HotkeyManager::keyMessage(KeyMessage message, int code)
{
    if (message == KeyMessage::Down) {
        if (code == lastKeyDown_)
            return; // auto-repeat
        lastKeyDown_ = code;
        if (std::find(heldKeys_.begin(), heldKeys_.end(), code) != heldKeys_.end())
            return;
        for (int& slot : heldKeys_)
            if (slot == 0) {
                slot = code;
                break;
            }
        return;
    }
    QStringList held;
    for (int slot : heldKeys_)
        if (slot != 0)
            held << QString::number(slot);
    heldKeys_ = {};
    lastKeyDown_ = 0;
    const QString codes = held.join(QLatin1Char('+'));
    for (const HotkeyEntry& entry : entries_)
        if (entry.keyCodes == codes) {
            // The callback may register keys (the settings dialog): call a copy.
            const HotkeyCallback callback = entry.callback;
            const QString parameter = entry.parameter;
            if (callback)
                callback(parameter);
            return;
        }
}
