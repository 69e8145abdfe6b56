// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/main_window.h"

#include "core/app_state.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>

bool setUpMainWindow(AppState& state, const QString& programFolder)
{
    Prompts& prompts = *state.prompts;
    state.core.settingsPath = settingsPathIn(programFolder);
    state.core.settings = std::make_unique<Settings>(
        state.core.settingsPath, [&prompts](const QString& message) { prompts.message(message); });

    FrameStore& store = state.core.frameStore;
    if (!store.create(programFolder)) {
        prompts.message(QStringLiteral("无法在程序文件夹中建立临时帧文件，程序不能继续。\n%1\n%2")
                            .arg(QDir::toNativeSeparators(programFolder), store.errorText()),
                        QStringLiteral("错误："), PromptIcon::Critical);
        return false;
    }
    store.setErrorReporter([&prompts](const QString& message) { prompts.message(message); });

    // Until the recording panel exists, its stored picture format is read here.
    state.recording.frameFormat = state.core.settings->readInt(kSectionRecording, kKeyRecordFormat);
    return true;
}

void tearDownMainWindow(AppState& state)
{
    state.core.frameStore.closeAndDelete();
}

MainWindow::MainWindow(AppState& state, const QString& programFolder)
    : state_(state)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tamberly"));
    resize(720, 577);
    ready_ = setUpMainWindow(state_, programFolder);
}

MainWindow::~MainWindow()
{
    tearDownMainWindow(state_);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program at once, without a question.
    event->accept();
    QCoreApplication::quit();
}
