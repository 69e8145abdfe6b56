// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/program_folder.h"
#include "platform/qt_texts.h"

#include <QApplication>
#include <cstdlib>

namespace {

AppState* liveState = nullptr;

// Runs when the process ends, whichever way it ends, unless the normal path already did.
void exitAtProcessEnd()
{
    if (liveState) {
        AppState* state = liveState;
        liveState = nullptr;
        exitProgram(*state);
    }
}

} // namespace

int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamberly"));
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();
    installChineseQtTexts();

    std::unique_ptr<AppState> state = initProgram();
    liveState = state.get();
    std::atexit(exitAtProcessEnd);

    int code = 0;
    {
        MainWindow window(*state, programFolder());
        if (window.ready()) {
            window.show();
            QApplication::exec();
        } else {
            code = 1;
        }
    }
    liveState = nullptr;
    exitProgram(*state);
    return code;
}
