// SPDX-License-Identifier: GPL-3.0-or-later
// Edit boxes wide enough for their whole text: a line edit scrolls a text that does not
// fit, so a number too wide for its box shows cut ("100" as ".00"). Forms with fixed
// places size their boxes for the widest text each may hold.
#pragma once

#include <QStringList>

class QLabel;
class QLineEdit;
class QWidget;

// The width the box needs to show each of the texts whole: the widest text, the cursor
// after it, the line edit's own margins and its frame.
int wholeTextWidth(const QLineEdit* edit, const QStringList& texts);
// Widens the box, keeping its left edge, to that width when it is narrower.
void widenForTexts(QLineEdit* edit, const QStringList& texts);
// A label whose blanks leave room for an edit box: blanks are added until the box shows
// its text and the widest texts whole, and the box is put over the blanks that follow
// `before`, as high as the label.
void boxInBlanks(QLabel* label, const QString& before, QLineEdit* box, const QStringList& widest);
// The box put right after the label's whole text.
void boxAfter(QLabel* label, QWidget* box);
