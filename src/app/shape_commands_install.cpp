// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shape_commands_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "board/add_picture.h"
#include "board/board_clipboard.h"
#include "board/frame_display.h"
#include "board/picture_transform.h"
#include "board/shape_editing.h"

#include <QActionGroup>
#include <QStatusBar>

#include <memory>

void installShapeCommands(MainWindow& window, BoardTextBox& textBox)
{
    AppState& state = window.state();
    BoardState& board = state.board;
    CoreState& core = state.core;
    MainMenus& menus = window.menus();
    // Every command here works on the board as it shows: a frame still being read for it
    // is put in place first.
    const auto on = [&menus, &board](const char* operation, std::function<void()> handler) {
        menus.setHandler(QString::fromUtf8(operation), [&board, handler = std::move(handler)] {
            settleFrameShowing(board.canvases);
            handler();
        });
    };

    const std::pair<const char*, void (*)(BoardState&)> plain[] = {
        {"copyShape", [](BoardState& b) { copyShape(b.document); }},
        {"cutShape", cutShape},
        {"pasteShape", [](BoardState& b) { pasteShape(b.document, b.canvases); }},
        {"deleteShape", deleteShape},
        {"undoLastShape", [](BoardState& b) { undoLastShape(b.document, b.canvases); }},
        {"copyBoardToClipboard", [](BoardState& b) { copyBoardToClipboard(b.canvases); }},
    };
    for (const auto& [operation, run] : plain)
        on(operation, [&board, run = run] { run(board); });
    // A picture too large to paste: the status bar says why nothing came.
    on("pasteFromClipboard", [&board, &window] {
        if (const QString why = pasteFromClipboard(board); !why.isEmpty())
            window.statusBar()->showMessage(why, 10000);
    });

    const std::pair<const char*, void (*)(BoardDocument&, WorkBoards&, Prompts&)> layers[] = {
        {"moveShapeUp", moveShapeUp},
        {"moveShapeDown", moveShapeDown},
        {"moveShapeToTop", moveShapeToTop},
        {"moveShapeToBottom", moveShapeToBottom},
    };
    for (const auto& [operation, run] : layers)
        on(operation, [&board, &core, run = run] { run(board.document, board.canvases, *core.prompts); });

    on("rotatePicture", [&board, &core] { rotatePicture(board, *core.prompts); });
    on("flipPictureHorizontal",
       [&board, &core] { flipPicture(board.document, board.canvases, *core.prompts, true, false); });
    on("flipPictureVertical",
       [&board, &core] { flipPicture(board.document, board.canvases, *core.prompts, false, true); });
    on("copyShapeToClipboard", [&board] {
        if (board.document.selectedShape != 0)
            copyShapeToClipboard(board.document, board.canvases, board.document.selectedShape);
    });
    on("clearBoard", [&board, &textBox] { clearBoard(board, textBox); });
    on("openAddPictureDialog", [&window, &board, &core] {
        AddPictureDialog dialog(board, *core.commonDialog, *core.prompts, &window);
        dialog.exec();
    });
}
