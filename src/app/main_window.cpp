// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/board_install.h"
#include "app/draft_install.h"
#include "app/effects_install.h"
#include "app/export_install.h"
#include "app/frame_install.h"
#include "app/frame_panel.h"
#include "app/frame_panel_view.h"
#include "app/hotkeys_install.h"
#include "app/job_escape.h"
#include "app/picture_files_install.h"
#include "app/properties_install.h"
#include "app/recording_install.h"
#include "app/shape_commands_install.h"
#include "app/transfer_install.h"
#include "app/update_install.h"
#include "app/usage_window.h"
#include "app/window_hosts.h"
#include "board/board_host.h"
#include "board/board_widget.h"
#include "board/frame_display.h"
#include "board/host_base.h"
#include "core/frame_marks.h"
#include "platform/paced_timer.h"
#include "platform/plain_text_box.h"
#include "platform/widgets.h"
#include "platform/x11_screen.h"
#include "recording/recording_panel.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <limits>
#include <utility>

namespace {

constexpr int kStatusBarHeight = 20;

QTimer* timer(QObject* parent, const char* name, int interval)
{
    auto* t = named(new QTimer(parent), name);
    t->setInterval(interval);
    return t;
}

} // namespace

void setUpSettings(AppState& state, const QString& programFolder)
{
    Prompts& prompts = *state.core.prompts;
    state.core.settingsPath = settingsPathIn(programFolder);
    state.core.settings = std::make_unique<Settings>(state.core.settingsPath,
                                                     [&prompts](const QString& message) { prompts.message(message); });
    state.core.settings->checkReadable();
}

bool openFrameStore(AppState& state, const QString& programFolder)
{
    Prompts& prompts = *state.core.prompts;
    FrameStore& store = state.core.frameStore;
    if (!store.create(programFolder)) {
        prompts.message(QStringLiteral("无法在程序文件夹中建立临时帧文件，程序不能继续。\n%1\n%2")
                            .arg(QDir::toNativeSeparators(programFolder), store.errorText()),
                        QStringLiteral("错误："), PromptIcon::Critical);
        return false;
    }
    // While a job runs, the store's failures in its pieces are told by the job, in the one
    // message it ends with (it takes the store's errorText()); a box from inside a piece
    // would come before that, and once more for every frame after.
    store.setErrorReporter([&prompts, &jobs = state.core.jobs](const QString& message) {
        if (!jobs.busy())
            prompts.message(message);
    });
    // Space freed by frame commands goes back to the disk while the window goes on.
    store.setReclaimInBackground(true);
    return true;
}

void tearDownMainWindow(AppState& state)
{
    unloadShapePictures(state.board.document);
    state.board.document.shapeList.clear();
    state.core.frameStore.closeAndDelete();
}

QIcon programIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tamberly-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/tamberly-256.png"), QSize(256, 256));
    return icon;
}

QPoint getWindowOrigin(const QWidget* window)
{
    if (!window)
        return QPoint(-1, -1);
    return window->frameGeometry().topLeft();
}

MainWindow::MainWindow(AppState& state, const QString& programFolder)
    : state_(state), frameView_(std::make_unique<FramePanelView>(*this))
{
    recordingHost_ = &keep(std::make_unique<WindowRecordingHost>(*this));
    exportHost_ = &keep(std::make_unique<WindowExportHost>(*this));
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tamberly"));
    // Every window of the program, and the tray, show the program's icon.
    QApplication::setWindowIcon(programIcon());
    createControls();
    menus_.build(menuBar(), this);
    connectMenus();
    move(50, 50);
    resize(720, 577);
    onCreated(programFolder);
    // Made now, hidden: a recording's start only shows it.
    makeTrayIcon();
}

void MainWindow::makeTrayIcon()
{
    if (tray_)
        return;
    tray_ = new QSystemTrayIcon(programIcon(), this);
    tray_->setToolTip(windowTitle());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            restoreFromTray();
    });
}

MainWindow::~MainWindow()
{
    // A job still under way ends before the frames and the window it uses go.
    state_.core.jobs.stopAndWait();
    while (!kept_.empty())
        kept_.pop_back();
    tearDownMainWindow(state_);
}

void MainWindow::createControls()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->installEventFilter(this);
    setCentralWidget(client_);

    toolBar_ = named(new QToolBar(client_), "工具条1");
    toolBar_->setGeometry(0, 0, 685, 28);

    board_ = named(new BoardWidget(state_.board.canvases, state_.board.overlay, client_), "主画板");
    board_->setGeometry(0, 29, state_.board.canvases.mainBoard.width(), state_.board.canvases.mainBoard.height());

    // Enter breaks the line; Ctrl+Enter stores the text (board_install.cpp).
    textBox_ = named(new PlainTextBox(board_), "文字框");
    textBox_->setFrameShape(QFrame::NoFrame);
    textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textBox_->setGeometry(8, 8, 56, 16);
    textBox_->hide();
    eraser_ = named(new QLabel(board_), "橡皮");
    eraser_->setGeometry(680, 208, 10, 10);
    eraser_->hide();

    handleRight_ = named(new QLabel(client_), "控柄右");
    handleRight_->setGeometry(701, 244, 8, 8);
    handleBottom_ = named(new QLabel(client_), "控柄下");
    handleBottom_->setGeometry(325, 452, 8, 8);
    handleCorner_ = named(new QLabel(client_), "控柄右下1");
    handleCorner_->setGeometry(693, 452, 8, 8);
    for (QLabel* handle : {handleRight_, handleBottom_, handleCorner_}) {
        handle->setFrameShape(QFrame::Box);
        handle->setAutoFillBackground(true);
    }

    status_ = named(new QStatusBar(client_), "状态条1");
    status_->setSizeGripEnabled(false);
    // The board can grow under the bars (a capture gives it the screen's size): they stay opaque on top.
    status_->setAutoFillBackground(true);
    progress_ = named(new QProgressBar(client_), "进度条1");
    progress_->setTextVisible(false);
    progress_->setGeometry(0, 496, 776, 5);
    progress_->setAutoFillBackground(true);

    // Its ticks keep to their times however late one of them runs.
    recordTimer_ = named(new PacedTimer(this), "时钟_录制");
    findWindowTimer_ = timer(this, "时钟_找句柄", 200);
}

void MainWindow::connectMenus()
{
    menus_.setHandler(QStringLiteral("toggleFramePanel"), [this] { toggleFramePanel(); });
    menus_.setHandler(QStringLiteral("toggleRecordingPanel"), [this] { toggleRecordingPanel(); });
    menus_.setHandler(QStringLiteral("showAbout"), [this] { showAbout(); });
    menus_.setHandler(QStringLiteral("openUsageWindow"), [this] { openUsageWindow(); });
}

void MainWindow::onCreated(const QString& programFolder)
{
    setUpSettings(state_, programFolder);
    createWorkBoards(state_.board.canvases);
    connectJobs();
    toggleFramePanel();
    toggleRecordingPanel();
    installHotkeys(*this);
    installShapeCommands(*this, installBoardEditing(*this));
    installFrameOperations(*this);
    installRecording(*this);
    installExport(*this);
    installEffects(*this);
    installAnimationFiles(*this);
    installPictureFiles(*this);
    installEditorTransfer(*this);
    state_.recording.minimiseWhileRecording =
        state_.core.settings->readBool(kSectionRecording, kKeyMinimizeWhileRecording);
    recordingHost_->showMinimiseWhileRecording();
    if (!openFrameStore(state_, programFolder))
        return;
    applyDrawingDefaults(state_.board.canvases, *state_.core.settings, [this](int fontSize, Colour textColour) {
        CanvasFont font = state_.board.canvases.mainBoard.font();
        font.size = fontSize;
        styleTextBox(textBox_, font, textColour);
    });
    state_.board.tools.cornerWidth = 10;
    state_.board.tools.cornerHeight = 10;
    ready_ = true;
    installUpdate(*this, programFolder);
}

void MainWindow::connectJobs()
{
    JobService& jobs = state_.core.jobs;
    jobs.setProgressSink([this](qint64 value, qint64 maximum) {
        // The bar counts in ints: a larger job is drawn in proportion.
        constexpr qint64 kBarLimit = std::numeric_limits<int>::max();
        if (maximum > kBarLimit) {
            value = qint64(double(value) / double(maximum) * double(kBarLimit));
            maximum = kBarLimit;
        }
        progress_->setMaximum(int(maximum));
        progress_->setValue(int(value));
    });
    jobs.setStatusSink([this](const QString& text) { status_->showMessage(text, 5000); });
    // While a job runs, the status bar's right end says so and how to stop it.
    auto* running = named(new QLabel(status_), "状态条1_3");
    status_->addPermanentWidget(running);
    running->hide();
    jobs.setRunningSink([running = QPointer<QLabel>(running)](const QString& what) {
        if (!running)
            return;
        running->setText(what.isEmpty() ? QString() : JobService::runningText(what));
        running->setVisible(!what.isEmpty());
    });
    new JobEscape(jobs, this);
}

void MainWindow::layoutClientArea()
{
    const int width = client_->width();
    const int height = client_->height();
    status_->setGeometry(0, height - kStatusBarHeight, width, kStatusBarHeight);
    progress_->setGeometry(progress_->x(), height - 25, width, progress_->height());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutClientArea();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::toggleFramePanel()
{
    QAction* item = menus_.action(QStringLiteral("工具/帧控制面板"));
    if (item->isChecked()) {
        item->setChecked(false);
        if (framePanel_)
            framePanel_->hide();
        return;
    }
    if (!framePanel_) {
        framePanel_ = new FramePanel(this);
        framePanel_->setPopupMenu(menus_.menu(QStringLiteral("帧操作")));
        framePanel_->setOnClose([item] { item->setChecked(false); });
        state_.core.frameStore.setDelayTextSource([panel = framePanel_] { return panel->delayBox()->text(); });
        state_.core.frameStore.setRefreshHook([this] { refreshFrameMarks(state_.core.frameStore, *frameView_, true); });
        connect(framePanel_, &FramePanel::currentRowChanged, this, [this] {
            const int row = framePanel_->currentRow();
            if (showSelectedFrame(state_.core, state_.board.document, state_.board.canvases, *frameView_) != 0)
                framePanel_->delayBox()->setText(framePanel_->delayCell(row));
        });
    }
    placeFramePanel();
    framePanel_->show();
    item->setChecked(true);
}

void MainWindow::toggleRecordingPanel()
{
    QAction* item = menus_.action(QStringLiteral("工具/录制面板"));
    if (item->isChecked()) {
        item->setChecked(false);
        if (recordingPanel_)
            recordingPanel_->hide();
        return;
    }
    if (!recordingPanel_) {
        recordingPanel_ = new RecordingPanel(this);
        recordingPanel_->setOnClose([item] { item->setChecked(false); });
    }
    placeRecordingPanel();
    recordingPanel_->show();
    item->setChecked(true);
}

void MainWindow::placeFramePanel()
{
    const QRect outer = frameGeometry();
    framePanel_->move(outer.left() + outer.width(), outer.top());
}

void MainWindow::placeRecordingPanel()
{
    const QRect outer = frameGeometry();
    const int panelWidth = recordingPanel_->frameGeometry().width();
    recordingPanel_->move(outer.left() + (outer.width() - panelWidth) / 2, outer.top() + outer.height());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The panels were opened by the created event, before the window manager had put a
    // frame around this window; place them again once the frame is known.
    placePanelsOnceFramed(25);
}

void MainWindow::moveWithPanels(QPoint offset)
{
    move(pos() + offset);
    for (QWidget* panel : {static_cast<QWidget*>(framePanel_), static_cast<QWidget*>(recordingPanel_)})
        if (panel && panel->isVisible())
            panel->move(panel->pos() + offset);
}

void MainWindow::placePanelsOnceFramed(int triesLeft)
{
    const bool framed = windowHandle() && !windowHandle()->frameMargins().isNull();
    if (!framed && triesLeft > 0) {
        QTimer::singleShot(20, this, [this, triesLeft] { placePanelsOnceFramed(triesLeft - 1); });
        return;
    }
    if (framePanel_ && framePanel_->isVisible())
        placeFramePanel();
    if (recordingPanel_ && recordingPanel_->isVisible())
        placeRecordingPanel();
}

void MainWindow::showAbout()
{
    state_.core.prompts->message(QStringLiteral("当前版本：3.0.0.0\n\n"
                                                "Tamberly：屏幕录制与动画制作。\n"
                                                "自由软件，按 GNU 通用公共许可证第 3 版或更新版本发布。"),
                                 QStringLiteral("关于"));
}

void MainWindow::openUsageWindow()
{
    if (!usageWindow_)
        usageWindow_ = new UsageWindow(this);
    usageWindow_->show();
    usageWindow_->raise();
}

void MainWindow::hidePanelsWithWindow()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible() && !child->isModal()) {
            panelsAway_.append(child);
            child->hide();
        }
    }
}

void MainWindow::showPanelsAgain()
{
    for (const QPointer<QWidget>& panel : std::exchange(panelsAway_, {}))
        if (panel)
            panel->show();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Brought back from the taskbar where there is no tray.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible() && !panelsAway_.isEmpty())
        showPanelsAgain();
}

std::vector<quint32> MainWindow::minimiseToTray()
{
    std::vector<quint32> going;
    if (isVisible() && internalWinId())
        going.push_back(quint32(internalWinId()));
    hidePanelsWithWindow();
    for (const QPointer<QWidget>& panel : panelsAway_)
        if (panel && panel->internalWinId())
            going.push_back(quint32(panel->internalWinId()));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Withdrawn first: the window manager drops a withdrawn window's frame at once,
        // where iconifying a shown one may be animated with the frame left on the screen
        // meanwhile. settleMinimised() maps it again straight into the minimised state.
        leftToMinimise_ = true;
        hide();
        syncWindowsWithScreen();
        return going;
    }
    makeTrayIcon();
    hide();
    // The requests are with the X server before anyone looks whether the windows went.
    syncWindowsWithScreen();
    // The icon comes once the event loop runs again: nothing the caller does next
    // waits for the tray.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() && tray_)
            tray_->show();
    });
    return going;
}

void MainWindow::settleMinimised()
{
    if (!std::exchange(leftToMinimise_, false) || isVisible())
        return;
    showMinimized();
}

void MainWindow::restoreFromTray()
{
    leftToMinimise_ = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
    showPanelsAgain();
    if (tray_)
        tray_->hide();
}

FrameListView& MainWindow::frameView()
{
    return *frameView_;
}

RecordingHost& MainWindow::recordingHost()
{
    return *recordingHost_;
}

ExportHost& MainWindow::exportHost()
{
    return *exportHost_;
}

HostParts MainWindow::hostParts()
{
    return {&state_.core, &state_.core, &state_.board.canvases, &state_.board.document, frameView_.get(), this};
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program at once, without a question.
    closing_ = true;
    // A job under way stops here, before anything it uses goes.
    state_.core.jobs.stopAndWait();
    event->accept();
    // exit(), not quit(): quit() first asks every window to close, and the panels refuse.
    QCoreApplication::exit(0);
}
