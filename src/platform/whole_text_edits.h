// SPDX-License-Identifier: GPL-3.0-or-later
// Edit boxes that show their whole text. A line edit keeps room on each side of its text
// for the widest overhang of any glyph of its font (12 and 9 pixels with DejaVu Sans at
// 9 points, whose rare glyphs overhang far), and scrolls a text that does not fit beside
// that room: a short number such as "100" shows as ".00" in a box that holds it with
// room to spare. Text margins that cancel the room let the text start where it would in
// a font without overhangs.
#pragma once

#include <QStringList>

class QLabel;
class QLineEdit;
class QWidget;

// The margins for one box, from its font now.
void cancelOverhangRoom(QLineEdit* edit);
// The width the box needs to show each of the texts whole once its overhang room is
// cancelled: the widest text, the cursor, the fixed margins and the frame.
int wholeTextWidth(const QLineEdit* edit, const QStringList& texts);
// Widens the box, keeping its left edge, to that width when it is narrower.
void widenForTexts(QLineEdit* edit, const QStringList& texts);
// A label whose blanks leave room for an edit box: the blanks are widened until the box
// shows its text and the widest texts whole, and the box is put over the blanks that
// follow `before`, as high as the label.
void boxInBlanks(QLabel* label, const QString& before, QLineEdit* box, const QStringList& widest);
// The box put right after the label's whole text.
void boxAfter(QLabel* label, QWidget* box);
// Every line edit of the program (those inside combo boxes too) gets them when it is
// polished and whenever its font changes. Once per program; later calls do nothing.
void installWholeTextEdits();
