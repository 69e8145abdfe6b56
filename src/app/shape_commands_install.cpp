// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shape_commands_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/window_board_host.h"
#include "board/add_picture.h"
#include "board/board_clipboard.h"
#include "board/picture_transform.h"
#include "board/shape_editing.h"

#include <QActionGroup>

#include <memory>

void installShapeCommands(MainWindow& window)
{
    AppState& state = window.state();
    BoardGlobals& board = state.board;
    CoreGlobals& core = state.core;
    MainMenus& menus = window.menus();
    const auto on = [&menus](const char* operation, std::function<void()> handler) {
        menus.setHandler(QString::fromUtf8(operation), std::move(handler));
    };

    const std::pair<const char*, void (*)(BoardGlobals&)> plain[] = {
        {"copyShape", copyShape},
        {"cutShape", cutShape},
        {"pasteShape", pasteShape},
        {"deleteShape", deleteShape},
        {"undoLastShape", undoLastShape},
        {"pasteFromClipboard", pasteFromClipboard},
        {"copyBoardToClipboard", copyBoardToClipboard},
    };
    for (const auto& [operation, run] : plain)
        on(operation, [&board, run = run] { run(board); });

    const std::pair<const char*, void (*)(BoardGlobals&, Prompts&)> asking[] = {
        {"moveShapeUp", moveShapeUp},
        {"moveShapeDown", moveShapeDown},
        {"moveShapeToTop", moveShapeToTop},
        {"moveShapeToBottom", moveShapeToBottom},
        {"rotatePicture", rotatePicture},
    };
    for (const auto& [operation, run] : asking)
        on(operation, [&board, &core, run = run] { run(board, *core.prompts); });

    on("flipPictureHorizontal", [&board, &core] { flipPicture(board, *core.prompts, true, false); });
    on("flipPictureVertical", [&board, &core] { flipPicture(board, *core.prompts, false, true); });
    on("copyShapeToClipboard", [&board] {
        if (board.document.selectedShape != 0)
            copyShapeToClipboard(board, board.document.selectedShape);
    });
    auto host = std::make_shared<WindowBoardHost>(window);
    on("clearBoard", [&board, host] { clearBoard(board, *host); });
    on("openAddPictureDialog", [&window, &board, &core] {
        AddPictureDialog dialog(board, *core.commonDialog, *core.prompts, &window);
        dialog.exec();
    });
}
