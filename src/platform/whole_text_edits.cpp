// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/whole_text_edits.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

class WholeTextEdits final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::FontChange)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                cancelOverhangRoom(edit);
        return false;
    }
};

} // namespace

void cancelOverhangRoom(QLineEdit* edit)
{
    const QFontMetrics metrics = edit->fontMetrics();
    const QMargins margins = edit->textMargins();
    edit->setTextMargins(-std::max(0, -metrics.minLeftBearing()), margins.top(),
                         -std::max(0, -metrics.minRightBearing()), margins.bottom());
}

int wholeTextWidth(const QLineEdit* edit, const QStringList& texts)
{
    const QFontMetrics metrics = edit->fontMetrics();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The line edit's own margin of 2 on each side, and its cursor after the text.
    const int inside = widest + 1 + 2 * 2;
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
    const QString text = label->text();
    qsizetype end = text.indexOf(QLatin1Char(' '), before.size());
    while (end < text.size() && text.at(end) == QLatin1Char(' '))
        ++end;
    QFont font = label->font();
    int start = 0;
    int gap = 0;
    for (int spacing = 10; spacing <= 100; spacing += 2) {
        font.setWordSpacing(spacing);
        const QFontMetrics metrics(font);
        start = metrics.horizontalAdvance(before);
        gap = metrics.horizontalAdvance(text.left(end)) - start;
        if (gap - 4 >= needed)
            break;
    }
    label->setFont(font);
    label->resize(QFontMetrics(font).horizontalAdvance(text) + 4, label->height());
    box->setGeometry(label->x() + start + 1, label->y(), std::max(gap - 4, needed), label->height());
}

void boxAfter(QLabel* label, QWidget* box)
{
    box->move(label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text()) + 3, label->y());
}

void installWholeTextEdits()
{
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("wholeTextEdits");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new WholeTextEdits(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}
