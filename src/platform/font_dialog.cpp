// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/font_dialog.h"

#include "platform/colour_picker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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

    // The font chooser without buttons of its own, inside this dialog.
    auto* fonts = new QFontDialog(initial, &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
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
    choice.font.bold = chosen.bold();
    choice.font.italic = chosen.italic();
    choice.font.underline = chosen.underline();
    choice.font.strikeout = chosen.strikeOut();
    choice.colour = colour->colour();
    return choice;
}
