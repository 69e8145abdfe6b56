// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/board_install.h"

#include "app/board_size_install.h"
#include "app/properties_install.h"
#include "app/app_state.h"
#include "app/main_window.h"
#include "app/window_board_host.h"
#include "board/frame_display.h"
#include "board/board_widget.h"
#include "board/cursors.h"
#include "board/mouse_machine.h"
#include "board/tools.h"
#include "board/tools/tool_table.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

#include <memory>

namespace {

// The board host and the keys of 文字框 it passes on; the window keeps it.
class BoardEditing final : public QObject {
public:
    explicit BoardEditing(MainWindow& window) : board_(window.state().board), textBox_(window.textBox()), host_(window)
    {
    }
    // The tools' timers stop with the host their ticks talk to.
    ~BoardEditing() override
    {
        board_.overlay.pointerChanged = nullptr;
        board_.tools.timers.stopAll();
    }

    WindowBoardHost& host() { return host_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == textBox_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const std::optional<bool> passed =
                commitTextBox(board_, host_, enter ? 13 : key->key(), boardKeyState(key->modifiers()));
            if (passed && !*passed)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    BoardState& board_;
    QObject* textBox_; // compared only: events arrive while the window is being destroyed
    WindowBoardHost host_;
};

void installToolBar(MainWindow& window, BoardEditing& editing)
{
    BoardState& board = window.state().board;
    auto* group = new QActionGroup(window.toolBar());
    group->setExclusive(true);
    for (const ToolRow& row : toolRows()) {
        const int index = row.index;
        const QString caption = QString::fromUtf8(row.caption);
        QAction* action = window.toolBar()->addAction(caption.isEmpty() ? QStringLiteral(" ") : caption);
        action->setObjectName(QStringLiteral("工具条1/%1").arg(index));
        if (row.make) {
            action->setCheckable(true);
            group->addAction(action);
        }
        action->setEnabled(row.enabled);
        QObject::connect(action, &QAction::triggered, &editing,
                         [&board, &editing, index] { selectTool(board, editing.host(), index); });
    }
    editing.host().setToolGroup(group);
}

void installMouse(MainWindow& window, BoardEditing& editing)
{
    BoardState& board = window.state().board;
    BoardWidget* widget = window.board();
    board.overlay.pointerChanged = [widget](int pointer) { widget->setCursor(cursorForPointer(pointer)); };
    QObject::connect(widget, &BoardWidget::mousePressed, &editing,
                     [&board, &editing](Qt::MouseButton button, int keyState, QPoint at) {
                         // The shapes are edited over the frame the board is to show.
                         settleFrameShowing(board.canvases);
                         if (button == Qt::LeftButton)
                             boardLeftDown(board, editing.host(), at.x(), at.y(), keyState);
                         else if (button == Qt::RightButton)
                             boardRightDown(board, editing.host(), at.x(), at.y());
                     });
    QObject::connect(widget, &BoardWidget::mouseMoved, &editing,
                     [&board, &editing](Qt::MouseButtons, int keyState, QPoint at) {
                         boardMouseMove(board, editing.host(), at.x(), at.y(), keyState);
                     });
    QObject::connect(widget, &BoardWidget::mouseReleased, &editing,
                     [&board, &editing](Qt::MouseButton button, int keyState, QPoint at) {
                         if (button == Qt::LeftButton)
                             boardLeftUp(board, editing.host(), at.x(), at.y(), keyState);
                     });
    window.textBox()->installEventFilter(&editing);
}

} // namespace

BoardHost& installBoardEditing(MainWindow& window)
{
    BoardEditing& editing = window.keep(std::make_unique<BoardEditing>(window));
    installToolBar(window, editing);
    installMouse(window, editing);
    installProperties(window, editing.host());
    installBoardSize(window, editing.host());
    return editing.host();
}
