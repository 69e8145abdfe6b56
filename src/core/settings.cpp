// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings.h"

#include "platform/log.h"
#include "platform/text_number.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> settingDefault(const QString& section, const QString& key)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    for (const SettingEntry& e : kSettingEntries) {
        if (s.compare(QString::fromUtf8(e.section), Qt::CaseInsensitive) == 0
            && k.compare(QString::fromUtf8(e.key), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(e.defaultValue);
    }
    return std::nullopt;
}

QString settingsPathIn(const QString& folder)
{
    return QDir(folder).filePath(QString::fromUtf8(kSettingsFileName));
}

Settings::Settings(QString path, std::function<void(const QString&)> reportError)
    : ini_(std::move(path)), reportError_(std::move(reportError))
{
}

QString Settings::path() const
{
    return ini_.path();
}

QString Settings::read(const QString& section, const QString& key) const
{
    // A key outside the table reads with an empty default.
    return ini_.read(section, key, settingDefault(section, key).value_or(QString()));
}

int Settings::readInt(const QString& section, const QString& key) const
{
    return textToInt(read(section, key));
}

bool Settings::readBool(const QString& section, const QString& key) const
{
    return read(section, key) == QString::fromUtf8(kSettingTrue);
}

bool Settings::checkReadable()
{
    const std::optional<QString> problem = ini_.readProblem();
    if (!problem)
        return true;
    leftAlone_ = true;
    qCWarning(lcCore) << "settings file" << ini_.path() << "cannot be read, defaults in use:" << *problem;
    if (reportError_) {
        reportError_(QStringLiteral("无法读取设置文件 ") + QFileInfo(ini_.path()).fileName() + QStringLiteral("：")
                     + *problem + QStringLiteral("\n本次运行使用默认设置，该文件保持不变。"));
    }
    return false;
}

bool Settings::write(const QString& section, const QString& key, const QString& value)
{
    if (leftAlone_) {
        qCWarning(lcCore) << "setting" << section << key << "not written: the settings file is left alone";
        return false;
    }
    if (ini_.write(section, key, value))
        return true;
    qCWarning(lcCore) << "setting" << section << key << "not written to" << ini_.path() << ":" << ini_.errorText();
    if (reportError_) {
        reportError_(QStringLiteral("无法写入设置文件 ") + QFileInfo(ini_.path()).fileName() + QStringLiteral("：")
                     + ini_.errorText());
    }
    return false;
}

bool Settings::writeBool(const QString& section, const QString& key, bool value)
{
    return write(section, key, QString::fromUtf8(value ? kSettingTrue : kSettingFalse));
}

bool Settings::writeInt(const QString& section, const QString& key, int value)
{
    return write(section, key, QString::number(value));
}

QString Settings::readDrawingSetting(const QString& key, const QString& defaultText) const
{
    return ini_.read(QString::fromUtf8(kSectionDrawing), key, defaultText);
}

bool Settings::writeDrawingSetting(const QString& key, const QString& value)
{
    return write(QString::fromUtf8(kSectionDrawing), key, value);
}
