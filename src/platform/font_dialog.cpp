// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/font_dialog.h"

#include "platform/colour_picker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>
#include <limits>

namespace {

// Whether a face of the family is bold and italic, as a font made from it says.
bool faceHas(const QString& family, const QString& style, bool bold, bool italic)
{
    const QFont face = QFontDatabase::font(family, style, 12);
    return face.bold() == bold && face.italic() == italic;
}

// The name of the family's face that is bold and italic as asked: the face the font
// matching writes with when it is such a face of the family, else the one of them whose
// weight is nearest; empty when the family has none. The chooser is given this name, as it
// picks the first face of its list for a name it does not know (and the names that the
// font's flags give are Qt's translated ones, which no face has).
QString faceOf(const QString& family, bool bold, bool italic)
{
    const QStringList styles = QFontDatabase::styles(family);
    QFont probe(family);
    probe.setBold(bold);
    probe.setItalic(italic);
    const QFontInfo matched(probe);
    if (matched.family() == family && styles.contains(matched.styleName())
        && faceHas(family, matched.styleName(), bold, italic))
        return matched.styleName();
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    QString nearest;
    int nearestDistance = std::numeric_limits<int>::max();
    for (const QString& style : styles) {
        if (!faceHas(family, style, bold, italic))
            continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - wanted);
        if (distance < nearestDistance) {
            nearest = style;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace

std::optional<FontChoice> askFontAndColour(const FontChoice& current, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setWindowTitle(QStringLiteral("字体"));
    // The dialog shows the face the board writes with: the font's own name (宋体, 黑体 …)
    // is often no installed face, and the dialog would show its fallback instead.
    const QString shownFace = toQFont(current.font).family();
    QFont initial(shownFace);
    initial.setPointSize(std::max(1, current.font.size));
    initial.setBold(current.font.bold);
    initial.setItalic(current.font.italic);
    initial.setUnderline(current.font.underline);
    initial.setStrikeOut(current.font.strikeout);
    if (const QString face = faceOf(shownFace, current.font.bold, current.font.italic); !face.isEmpty())
        initial.setStyleName(face);

    // The font chooser without buttons of its own, inside this dialog.
    auto* fonts = new QFontDialog(initial, &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    const QFont openedOn = fonts->currentFont();
    auto* colour = new ColourPicker(&dialog);
    colour->setObjectName(QStringLiteral("字体颜色"));
    colour->setColourSilently(current.colour);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The chooser is a dialog of its own: Esc inside it would close only the chooser and
    // leave this window empty. Its end is this dialog's end.
    QObject::connect(fonts, &QDialog::rejected, &dialog, &QDialog::reject);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("颜色："), &dialog));
    colourRow->addWidget(colour);
    colourRow->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = fonts->currentFont();
    FontChoice choice;
    // Left on the face it showed, the font keeps its name.
    const bool sameFace = QFontInfo(QFont(chosen.family())).family() == QFontInfo(QFont(shownFace)).family();
    choice.font.name = sameFace ? current.font.name : chosen.family();
    choice.font.size = chosen.pointSize() > 0 ? chosen.pointSize() : current.font.size;
    // Left on the face it opened on, the font keeps its bold and italic (a family without
    // such a face opens on another one, and the board still writes it bold or italic).
    const bool sameStyle = chosen.family() == openedOn.family()
                           && QFontDatabase::styleString(chosen) == QFontDatabase::styleString(openedOn);
    choice.font.bold = sameStyle ? current.font.bold : chosen.bold();
    choice.font.italic = sameStyle ? current.font.italic : chosen.italic();
    choice.font.underline = chosen.underline();
    choice.font.strikeout = chosen.strikeOut();
    choice.colour = colour->colour();
    return choice;
}
