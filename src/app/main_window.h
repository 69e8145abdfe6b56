// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/menus.h"

#include <QIcon>
#include <QMainWindow>
#include <QList>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <vector>

class BoardWidget;
class FrameListView;
class FramePanelView;
class RecordingHost;
class ExportHost;
class WindowRecordingHost;
class WindowExportHost;
class FramePanel;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class PacedTimer;
class QToolBar;
class RecordingPanel;
class Settings;
class UsageWindow;
struct AppState;
struct HostParts;

// The main window "Tamberly": board, toolbar, status and progress bars, timers and menus.
// Constructing it runs its created event, which finishes the program's set-up;
// destroying it releases the shape pictures and closes and deletes the frame store.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppState& state, const QString& programFolder);
    ~MainWindow() override;

    // False when the created event could not set the program up (it said why).
    bool ready() const { return ready_; }

    MainMenus& menus() { return menus_; }
    QWidget* clientArea() const { return client_; }
    BoardWidget* board() const { return board_; }
    QProgressBar* progressBar() const { return progress_; }
    QStatusBar* statusBar() const { return status_; }
    QPlainTextEdit* textBox() const { return textBox_; }
    QToolBar* toolBar() const { return toolBar_; }
    QLabel* eraserLabel() const { return eraser_; }
    QLabel* handleRight() const { return handleRight_; }
    QLabel* handleBottom() const { return handleBottom_; }
    QLabel* handleCorner() const { return handleCorner_; }
    PacedTimer* recordTimer() const { return recordTimer_; }
    QTimer* findWindowTimer() const { return findWindowTimer_; }
    AppState& state() { return state_; }
    FramePanel* framePanel() const { return framePanel_; }
    RecordingPanel* recordingPanel() const { return recordingPanel_; }

    void toggleFramePanel();
    void toggleRecordingPanel();
    // Moves the window by the offset, the open frame and recording panels with it.
    void moveWithPanels(QPoint offset);
    void showAbout();
    void openUsageWindow();
    // Hides the window into the tray (minimises it where the desktop has no tray); the
    // panels it has open (frames, recording, properties) leave the screen with it.
    // Returns the X windows asked to go: the window manager takes them off the screen
    // a moment later.
    std::vector<quint32> minimiseToTray();
    // Where there is no tray the window left the screen withdrawn: it shows minimised now
    // (in the task bar). Nothing when it did not leave that way or is back already.
    void settleMinimised();
    // The tray icon's restore action: normal state, visible, icon removed, the panels
    // that left with the window back.
    void restoreFromTray();
    // The tray icon, hidden, unless it is made already.
    void makeTrayIcon();
    // The tray icon while the window hides in the tray (or hid there before); null before.
    QSystemTrayIcon* trayIcon() const { return tray_; }

    // What the subsystems see of the window.
    FrameListView& frameView();
    RecordingHost& recordingHost();
    ExportHost& exportHost();
    // The state and the window every host hands out: this window's.
    HostParts hostParts();
    // The window owns every host and what an install made to go with one (a link, a
    // receiver): kept until the window goes, then destroyed newest first, once the job
    // under way has stopped and before any control of the window goes.
    template <class Part>
    Part& keep(std::unique_ptr<Part> part)
    {
        Part& kept = *part;
        kept_.emplace_back(part.release(), [](void* p) { delete static_cast<Part*>(p); });
        return kept;
    }
    // True once the window was asked to close: loops that let events through stop.
    bool closing() const { return closing_; }
    // Part 0 of the status bar shows the time of the recording that made the frames.
    bool recordingTimeShown() const { return recordingTimeShown_; }
    void setRecordingTimeShown(bool shown) { recordingTimeShown_ = shown; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectMenus();
    void onCreated(const QString& programFolder);
    // The job service draws its progress on 进度条1 and says in the status bar why a
    // command waits.
    void connectJobs();
    void layoutClientArea();
    void placeFramePanel();
    void placeRecordingPanel();
    void placePanelsOnceFramed(int triesLeft);

    AppState& state_;
    std::unique_ptr<FramePanelView> frameView_;
    std::vector<std::unique_ptr<void, void (*)(void*)>> kept_;
    WindowRecordingHost* recordingHost_ = nullptr;
    WindowExportHost* exportHost_ = nullptr;
    bool ready_ = false;
    bool closing_ = false;
    bool shownOnce_ = false;
    bool recordingTimeShown_ = false;
    MainMenus menus_;
    QWidget* client_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    BoardWidget* board_ = nullptr;
    QPlainTextEdit* textBox_ = nullptr;
    QLabel* eraser_ = nullptr;
    QLabel* handleRight_ = nullptr;
    QLabel* handleBottom_ = nullptr;
    QLabel* handleCorner_ = nullptr;
    QStatusBar* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    PacedTimer* recordTimer_ = nullptr;
    QTimer* findWindowTimer_ = nullptr;
    FramePanel* framePanel_ = nullptr;
    RecordingPanel* recordingPanel_ = nullptr;
    UsageWindow* usageWindow_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QList<QPointer<QWidget>> panelsAway_; // hidden with the window, shown again with it
    bool leftToMinimise_ = false;         // withdrawn, to show minimised once the first picture is taken
    void hidePanelsWithWindow();
    void showPanelsAgain();
};

// Created-event steps that need no window.
void setUpSettings(AppState& state, const QString& programFolder);
bool openFrameStore(AppState& state, const QString& programFolder);
// The being-destroyed event: shape pictures released, the frame store closed and deleted.
void tearDownMainWindow(AppState& state);
// The program's icon.
QIcon programIcon();
// Screen position of a window's frame; (-1, -1) for no window.
QPoint getWindowOrigin(const QWidget* window);
