// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/program_folder.h"
#include "platform/qt_texts.h"
#include "update/start_check.h"
#include "update/version_list.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // The check run of an update: the version, with no display and nothing else.
    if (argc == 2 && std::strcmp(argv[1], kStartCheckArgument) == 0) {
        const QByteArray answer = startCheckAnswer(QString::fromUtf8(kFirstRunVersion));
        const bool written = std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout) == size_t(answer.size());
        return std::fflush(stdout) == 0 && written ? 0 : 1;
    }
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
