// SPDX-License-Identifier: GPL-3.0-or-later
// The board's resize handles on the main window: a click on the window's free area shows
// or hides them, a drag of one resizes 主画板, the release resizes the work boards.
#pragma once

#include "board/board_size.h"

#include <QObject>

class MainWindow;
class QLabel;
class WindowBoardHost;
struct WorkBoards;

class BoardSizeLink final : public QObject {
public:
    explicit BoardSizeLink(MainWindow& window);

    void placeHandles();
    void hideHandles();
    void toggleHandles();
    bool dragging() const { return drag_.dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ResizeHandle handleOf(QObject* watched) const;
    QRect boardGeometry() const;

    MainWindow& window_;
    WorkBoards& canvases_;
    BoardResizeDrag drag_;
};

// Called once by the board's install, with its host.
void installBoardSize(MainWindow& window, WindowBoardHost& host);
