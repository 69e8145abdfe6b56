// SPDX-License-Identifier: GPL-3.0-or-later
// The snow effect's window, modeless over the main window: the flake settings, the
// small board the user draws the falling paths on, and 添加.
#pragma once

#include "effects/effect_controls.h"
#include "effects/effect_dialog.h"
#include "effects/snow_effect.h"

#include <QWidget>

class EffectsHost;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// 画板1: a white board the user draws strokes on with the left button, in black.
class SnowPathBoard final : public QWidget {
    Q_OBJECT
public:
    explicit SnowPathBoard(QWidget* parent);

    Canvas& canvas() { return canvas_; }
    // The board cleared to its background colour and shown.
    void clearBoard();
    void changed() { update(); }

    // startSnowPath, drawSnowPath, endSnowPath.
    void startSnowPath(QPoint at);
    void drawSnowPath(QPoint to);
    void endSnowPath() { drawing_ = false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Canvas canvas_;
    QPoint last_;
    bool drawing_ = false;
};

class SnowEffectDialog final : public EffectDialog {
    Q_OBJECT
public:
    // Builds the controls and fills them (initSnowDialog).
    explicit SnowEffectDialog(EffectsHost& host);

    QLineEdit* countBox() const { return count_; }                         // 雪花数框
    QLineEdit* speedBox() const { return speed_; }                         // 速度框
    QLineEdit* startMinBox() const { return startMin_; }                   // 编辑框1
    QLineEdit* startMaxBox() const { return startMax_; }                   // 编辑框2
    QComboBox* typeBox() const { return type_; }                           // 雪花类型框
    QLineEdit* smallestBox() const { return smallest_; }                   // 雪花大小框1
    QLineEdit* largestBox() const { return largest_; }                     // 雪花大小框2
    QComboBox* transparencyBox() const { return transparency_; }           // 组合框1
    ColourPicker* transparentPicker() const { return transparentPicker_; } // 颜色选择器2
    QLineEdit* framesBox() const { return frames_; }                       // 帧数框
    QLineEdit* delayBox() const { return delay_; }                         // 延迟框
    QComboBox* placementBox() const { return placement_; }                 // 组合框4
    ColourPicker* backgroundPicker() const { return background_; }         // 颜色选择器1
    SnowPathBoard* pathBoard() const { return board_; }                    // 画板1
    QPushButton* keepPathButton() const { return keepPath_; }              // 按钮3
    QPushButton* clearButton() const { return clear_; }                    // 按钮4
    const QString& customFlakePath() const { return customFlakePath_; }

    // 雪花类型框 item chosen: a preview of a built-in flake, or the "自定义" file.
    void chooseFlakeType(int index);
    // 按钮3: the drawing becomes a path (when it holds one) and the board is cleared.
    void keepSnowPath();
    SnowRequest request() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool startRun(const EffectEnded& ended) override;
    void previewFlake(const QImage& picture, Colour transparent);

    QLineEdit* count_ = nullptr;
    QLineEdit* speed_ = nullptr;
    QLineEdit* startMin_ = nullptr;
    QLineEdit* startMax_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* smallest_ = nullptr;
    QLineEdit* largest_ = nullptr;
    QComboBox* transparency_ = nullptr;
    ColourPicker* transparentPicker_ = nullptr;
    QLineEdit* frames_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QComboBox* placement_ = nullptr;
    ColourPicker* background_ = nullptr;
    SnowPathBoard* board_ = nullptr;
    QPushButton* keepPath_ = nullptr;
    QPushButton* clear_ = nullptr;
    QString customFlakePath_;
};

// 特效/雪花效果: a new window, shown; returns at once.
inline SnowEffectDialog* openSnowEffectDialog(EffectsHost& host)
{
    return showEffectDialog<SnowEffectDialog>(host);
}
