// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/chooser_icons.h"

#include "platform/log.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSide = 32;

QPixmap blank()
{
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A page with a folded corner, a coloured band and a short label.
QPixmap documentPicture(QColor band, const QString& label)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(20, 2);
    page.lineTo(26, 8);
    page.lineTo(26, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.fillPath(page, Qt::white);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawPath(page);
    p.drawLine(20, 2, 20, 8);
    p.drawLine(20, 8, 26, 8);
    p.fillRect(QRect(8, 18, 17, 10), band);
    QFont font = p.font();
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 18, 17, 10), Qt::AlignCenter, label);
    return pixmap;
}

QPixmap folderPicture()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRoundedRect(QRectF(3, 6, 12, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(3, 9, 26, 19), 2, 2);
    return pixmap;
}

QPixmap diskPicture(bool optical)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    if (optical) {
        p.setBrush(QColor(200, 205, 215));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(13, 13, 6, 6));
    } else {
        p.setBrush(QColor(170, 175, 185));
        p.drawRoundedRect(QRectF(3, 10, 26, 13), 2, 2);
        p.setBrush(QColor(60, 200, 60));
        p.drawEllipse(QRectF(23, 17, 3, 3));
    }
    return pixmap;
}

QPixmap screenPicture(QColor screen)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(screen);
    p.drawRect(QRect(3, 4, 25, 18));
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRect(11, 24, 9, 3));
    return pixmap;
}

QPixmap starPicture()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 120, 0), 1));
    p.setBrush(QColor(250, 210, 40));
    const QPointF star[] = {{16, 2},  {20, 12}, {30, 12}, {22, 18}, {25, 29},
                            {16, 22}, {7, 29},  {10, 18}, {2, 12},  {12, 12}};
    p.drawPolygon(star, 10);
    return pixmap;
}

QList<QPixmap> ownPictures()
{
    return {
        documentPicture(QColor(150, 90, 30), QStringLiteral("ZIP")),   // 0 archive
        documentPicture(QColor(90, 90, 90), QStringLiteral("TXT")),    // 1 text
        documentPicture(QColor(30, 110, 200), QStringLiteral("WEB")),  // 2 web page
        diskPicture(true),                                             // 3 disc
        starPicture(),                                                 // 4 star
        folderPicture(),                                               // 5 folder
        documentPicture(QColor(40, 160, 90), QStringLiteral("IMG")),   // 6 picture
        documentPicture(QColor(200, 60, 140), QStringLiteral("BMP")),  // 7 painting
        documentPicture(QColor(220, 120, 20), QStringLiteral("JPG")),  // 8 photo
        screenPicture(QColor(40, 80, 170)),                            // 9 program
        documentPicture(QColor(150, 150, 150), QString()),             // 10 document
        documentPicture(QColor(200, 30, 30), QStringLiteral("SWF")),   // 11 Flash movie
        diskPicture(false),                                            // 12 hard disk
        diskPicture(true),                                             // 13 optical drive
        documentPicture(QColor(110, 110, 160), QStringLiteral("INI")), // 14 settings
        documentPicture(QColor(120, 40, 170), QStringLiteral("MP3")),  // 15 MP3
        documentPicture(QColor(30, 140, 160), QStringLiteral("K")),    // 16 application document
        documentPicture(QColor(170, 30, 60), QStringLiteral("FLV")),   // 17 Flash video
    };
}

} // namespace

std::optional<int> iconTableIndex(const QString& extension)
{
    const QString key = QLatin1Char(';') + extension + QLatin1Char(' ');
    const qsizetype at = kChooserIconTable.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + key.size();
    const qsizetype end = kChooserIconTable.indexOf(QLatin1Char(';'), from);
    bool ok = false;
    const int index = kChooserIconTable.mid(from, end - from).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

ChooserIconList::ChooserIconList(ThemeIcon themeIcon) : themeIcon_(std::move(themeIcon)), pictures_(ownPictures()) {}

ChooserIconList::ThemeIcon ChooserIconList::defaultThemeIcon()
{
    return [](const QString& fileName) {
        static const QMimeDatabase mimes;
        const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        if (!type.isValid() || type.isDefault())
            return QIcon();
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        return icon;
    };
}

int ChooserIconList::iconFor(const QString& name, bool folder)
{
    if (folder)
        return kIconFolder;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    if (dot >= 0)
        if (const std::optional<int> index = iconTableIndex(extension))
            return *index;
    const QString key = extension.toCaseFolded();
    auto found = byExtension_.constFind(key);
    if (found == byExtension_.constEnd()) {
        int index = -1;
        const QIcon icon = dot < 0 ? QIcon() : themeIcon_(name);
        const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(kSide, kSide);
        if (!pixmap.isNull()) {
            pictures_ << pixmap.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            index = int(pictures_.size()) - 1;
        }
        found = byExtension_.insert(key, index);
    }
    if (*found >= 0)
        return *found;
    return extension == QLatin1String("exe") ? kIconProgram : kIconDocument;
}

QPixmap ChooserIconList::treePicture(FolderTreeIcon icon)
{
    switch (icon) {
    case kTreeDisk:
        return diskPicture(false);
    case kTreeOptical:
        return diskPicture(true);
    case kTreeDesktop:
        return screenPicture(QColor(60, 140, 210));
    case kTreeFolder:
        return folderPicture();
    case kTreeNetwork:
        return screenPicture(QColor(40, 170, 120));
    }
    return blank();
}
