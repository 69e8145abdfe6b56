// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

struct AppState;

// The main window "Tamberly". Constructing it runs its created event, which finishes the
// program's set-up; destroying it closes and deletes the frame store.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppState& state, const QString& programFolder);
    ~MainWindow() override;

    // False when the created event could not set the program up (it said why).
    bool ready() const { return ready_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppState& state_;
    bool ready_ = false;
};

// The created event's set-up, in its order. False when the program cannot go on.
bool setUpMainWindow(AppState& state, const QString& programFolder);
// The being-destroyed event: the frame store file is closed and deleted.
void tearDownMainWindow(AppState& state);
