// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/whole_text_edits.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

int wholeTextWidth(const QLineEdit* edit, const QStringList& texts)
{
    const QFontMetrics metrics = edit->fontMetrics();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The cursor after the text, the line edit's own margin of 2 on each side and the
    // text margins.
    const QMargins margins = edit->textMargins();
    const int inside = widest + 1 + 2 * 2 + margins.left() + margins.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inside, metrics.height()), edit).width();
}

void widenForTexts(QLineEdit* edit, const QStringList& texts)
{
    const int width = wholeTextWidth(edit, texts);
    if (edit->width() < width)
        edit->resize(width, edit->height());
}

void boxInBlanks(QLabel* label, const QString& before, QLineEdit* box, const QStringList& widest)
{
    const int needed = wholeTextWidth(box, QStringList(widest) << box->text());
    const QFontMetrics metrics(label->font());
    QString text = label->text();
    qsizetype end = text.indexOf(QLatin1Char(' '), before.size());
    if (end < 0)
        end = text.size();
    while (end < text.size() && text.at(end) == QLatin1Char(' '))
        ++end;
    const int start = metrics.horizontalAdvance(before);
    // More blanks until the box fits between the text before it and the text after it.
    while (metrics.horizontalAdvance(text.left(end)) - start - 4 < needed && end - before.size() < 200) {
        text.insert(end, QLatin1Char(' '));
        ++end;
    }
    label->setText(text);
    label->resize(metrics.horizontalAdvance(text) + 4, label->height());
    const int gap = metrics.horizontalAdvance(text.left(end)) - start;
    box->setGeometry(label->x() + start + 1, label->y(), std::max(gap - 4, needed), label->height());
}

void boxAfter(QLabel* label, QWidget* box)
{
    box->move(label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text()) + 3, label->y());
}
