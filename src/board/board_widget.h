// SPDX-License-Identifier: GPL-3.0-or-later
// 主画板 on screen: shows the main board's picture 1:1, with an optional overlay that is
// painted on the screen only (handles, focus rectangles, XOR bands) and never enters
// the board's picture. Mouse events leave as signals; the widget has no logic of its own.
#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

struct BoardOverlay;
struct WorkBoards;
class QPainter;

// The key state of a board mouse event: 1 with Ctrl, 2 with Shift, added together.
int boardKeyState(Qt::KeyboardModifiers modifiers);

class BoardWidget final : public QWidget {
    Q_OBJECT
public:
    // Shows canvases.mainBoard with the overlay over it, and repaints whenever either says
    // it changed.
    BoardWidget(WorkBoards& canvases, BoardOverlay& overlay, QWidget* parent = nullptr);
    ~BoardWidget() override;

    // Painted after the board picture until the next board change or clearOverlay().
    void setOverlay(std::function<void(QPainter&)> overlay);
    void clearOverlay();
    bool hasOverlay() const { return bool(overlay_); }

    QSize sizeHint() const override;

public slots:
    // The main board's picture (or size) changed: drop the overlay, follow the size, repaint.
    void boardChanged();

signals:
    void mousePressed(Qt::MouseButton button, int keyState, QPoint position);
    void mouseMoved(Qt::MouseButtons buttons, int keyState, QPoint position);
    void mouseReleased(Qt::MouseButton button, int keyState, QPoint position);
    // The widget took the main board's new size.
    void resizedToBoard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WorkBoards& canvases_;
    BoardOverlay& boardOverlay_;
    std::function<void(QPainter&)> overlay_;
};
