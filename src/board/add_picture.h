// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file put on the board as a picture shape, and the dialog 加入图片 that does it.
#pragma once

#include "board/board_state.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <optional>

class CommonDialog;
class Prompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Largest picture file the dialog reads.
inline constexpr qint64 kMaxPictureFileBytes = qint64(64) * 1024 * 1024;

// Draws the picture on 主画板 at (x, y), stretched to width × height when width is not 0
// (else at its own size), keyed by the transparent colour when that is not 0, and appends
// it as an unselected picture shape. False, with nothing changed, for bytes that are no picture.
bool addPictureShape(BoardState& board, const QByteArray& pictureBytes, int x, int y, int width, int height,
                     Colour transparentColour);

// 组合框1's text as a transparent colour: "左上角色" the picture's top-left pixel, else the
// leading number of the text (so "无" is 0, none).
Colour transparentColourFromText(const QString& text, const QByteArray& pictureBytes);

// The whole file when it is a regular file of at most kMaxPictureFileBytes; nothing otherwise.
std::optional<QByteArray> readPictureFile(const QString& path);

// What the user is told of a picture too large for the program, `where` naming it (a
// file's path, or the clipboard), with the limits; empty for a size within them.
QString pictureTooLargeText(const QString& where, QSize size);

class AddPictureDialog final : public QDialog {
public:
    AddPictureDialog(BoardState& board, CommonDialog& commonDialog, Prompts& prompts, QWidget* parent = nullptr);

    QLineEdit* pathBox() const { return path_; }
    QLineEdit* widthBox() const { return width_; }
    QLineEdit* heightBox() const { return height_; }
    QComboBox* transparencyBox() const { return transparency_; }
    QLabel* preview() const { return preview_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void browse();
    void add();
    // 颜色选择器1 chose a colour: its number goes into 组合框1.
    void colourChosen(Colour colour);

private:
    BoardState& board_;
    CommonDialog& commonDialog_;
    Prompts& prompts_;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* preview_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QComboBox* transparency_ = nullptr;
    QPushButton* colour_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
