// SPDX-License-Identifier: GPL-3.0-or-later
// Long jobs of the 文件 and 帧操作 menus through the real window on an X server: a GIF
// decomposed in its dialog, a GIF opened and pictures added from the menus, while a timer of
// the test measures how long the window's event loop is held up; Esc, typed by xdotool into
// the dialog or the main window, stops them.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "core/frame_marks.h"
#include "core/jobs.h"
#include "dialogs/file_chooser.h"
#include "export/decompose_gif_dialog.h"
#include "export/save_animation_dialog.h"
#include "platform/prompts.h"
#include "recording/recording_state.h"
#include "support/fakes.h"
#include "support/gif_builder.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A GIF of `count` frames of 160 × 120, a bar moving over stripes.
QByteArray movingBarGif(int count)
{
    const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(250, 250, 250)};
    std::vector<GifBuilderImage> images;
    for (int i = 0; i < count; ++i) {
        GifBuilderImage image;
        image.rect = QRect(0, 0, 160, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                image.indexes.push_back(quint8(x >= i % 150 && x < i % 150 + 10 ? 3 : (y / 8) % 3));
        image.disposal = DISPOSE_DO_NOT;
        image.delay = 4;
        images.push_back(std::move(image));
    }
    return buildGif(160, 120, colours, images);
}

struct FileJobs : RealWindowTest {
    FakeFileDialogs* dialogs = nullptr;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        dialogs = answeringFileDialogs(*state);
        makeWindow(true);
    }
    FrameStore& store() { return state->core.frameStore; }
    // The main window in front with the keyboard, as after a click on its menu.
    void activateMainWindow()
    {
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }, 5000));
    }
    QString runningText()
    {
        auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("状态条1_3"));
        return label && label->isVisible() ? label->text() : QString();
    }
};

// Types `key` with xdotool from a process started now, once the flag file is there
// (starting a process during a job would hold this one up while it forks).
QString keyOnFlag(const TempFolder& folder, const QString& name, const QString& key)
{
    const QString flag = folder.file(name);
    QProcess::startDetached(QStringLiteral("sh"),
                            {QStringLiteral("-c"),
                             QStringLiteral("i=0; while [ ! -e \"$1\" ] && [ $i -lt 12000 ]; do sleep 0.01; "
                                            "i=$((i+1)); done; [ -e \"$1\" ] && xdotool key %1")
                                 .arg(key),
                             QStringLiteral("sh"), flag});
    return flag;
}

bool raiseFlag(const QString& flag)
{
    QFile file(flag);
    return file.open(QIODevice::WriteOnly);
}

TEST_F(FileJobs, EscStopsADecompositionAndTheWindowAnswersThroughout)
{
    constexpr int kFrames = 1500;
    ASSERT_TRUE(folder.write(QStringLiteral("long.gif"), movingBarGif(kFrames)));
    window->menus().action(QStringLiteral("文件/分解GIF动画"))->trigger();
    QPointer<DecomposeGifDialog> dialog = window->findChild<DecomposeGifDialog*>();
    ASSERT_TRUE(dialog);
    dialogs->answers.push_back(folder.file(QStringLiteral("long.gif")));
    dialog->openButton()->click();
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }, 5000));

    const QString escFlag = keyOnFlag(folder, QStringLiteral("press-esc"), QStringLiteral("Escape"));

    // How many ticks of a 5 ms timer came while the GIF was decoded and while the frames
    // went in: the window answered throughout. How long it may pause is the benchmark's
    // (bench/job_pauses), not a bound a loaded machine would have to keep here.
    int ticksWhileDecoding = 0;
    int ticksWhileStoring = 0;
    int progressSeen = 0;
    bool escSent = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool running = state->core.jobs.busy();
        const bool storing = running && window->progressBar()->maximum() > 0;
        ticksWhileDecoding += running && !storing;
        ticksWhileStoring += storing;
        progressSeen = std::max(progressSeen, window->progressBar()->value());
        // Once frames go in, Esc.
        if (running && !escSent && store().count() > 0)
            escSent = raiseFlag(escFlag);
    });
    watch.start();
    dialog->decomposeButton()->click();
    ASSERT_TRUE(waitForJobs(state->core.jobs, 120000)) << store().count() << " frames";
    watch.stop();
    ASSERT_TRUE(escSent) << "no frame went in";

    // While the GIF is decoded on every core, a sanitizer build holds a thread that
    // touches new memory up now and then (for seconds under load): only that the window
    // answered is checked there.
    EXPECT_GT(ticksWhileDecoding, 10);
    EXPECT_GT(ticksWhileStoring, 0);
    EXPECT_GT(progressSeen, 0);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }, 10000)) << "the dialog stayed";
    EXPECT_TRUE(prompts->shown.empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    const int stored = store().count();
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kFrames) << "Esc did not stop the job";
    EXPECT_EQ(window->framePanel()->rowCount(), stored);
    EXPECT_TRUE(decodePicture(store().readFramePicture(stored).value_or(QByteArray())).has_value());
    EXPECT_EQ(window->progressBar()->value(), 0);
}

// A save that meets a frame it cannot decode, clicked in the real save dialog: the box the
// user sees names the frame after "保存失败", in the GIF branch's box ("提示信息"), and
// nothing says "保存成功". Return, typed by xdotool, closes it.
TEST_F(FileJobs, ASaveThatMeetsABrokenFrameSaysWhichInItsBox)
{
    state->core.prompts = std::make_unique<DialogPrompts>(window.get());
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(qRgb(30, 90, 160));
    const QByteArray png = encodePng(picture);
    ASSERT_TRUE(store().addFrame(png, 0, false, 100));
    ASSERT_TRUE(store().addFrame(png.left(png.size() - 25), 0, false, 100)); // cut short
    ASSERT_TRUE(store().addFrame(png, 0, false, 100));
    ASSERT_TRUE(folder.write(QStringLiteral("old.gif"), "old bytes"));
    dialogs->answers.push_back(folder.file(QStringLiteral("old.gif")));

    SaveAnimationDialog dialog(window->exportHost());
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Every box that shows itself while the save runs, read and closed by Return.
    struct Box {
        QString text, title;
    };
    std::vector<Box> boxes;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->isActiveWindow() || box->property("seen").toBool())
            return;
        box->setProperty("seen", true);
        boxes.push_back({box->text(), box->windowTitle()});
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    });
    watch.start();
    // Started on its own: the box opens while the click is still being answered. The
    // motion goes before the click in the server's order (no wait for it: the pointer may
    // be there already).
    const QPoint button = dialog.saveButton()->mapToGlobal(dialog.saveButton()->rect().center());
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"),
                                        {QStringLiteral("mousemove"), QString::number(button.x()),
                                         QString::number(button.y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(
        waitUntil([&] { return !state->core.jobs.busy() && !boxes.empty() && !QApplication::activeModalWidget(); }));
    watch.stop();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("保存失败：第 2 帧无法读取或解码"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(folder.read(QStringLiteral("old.gif")), QByteArray("old bytes"));
    EXPECT_EQ(window->progressBar()->value(), 0);
}

// 文件/打开GIF动画 of a long GIF has no window of its own: Esc typed into the main window
// stops it. The frames it put in until then stay, each with its row; nothing is said, and
// the status bar said meanwhile that Esc stops it.
TEST_F(FileJobs, EscOnTheMainWindowStopsAGifOpening)
{
    constexpr int kFrames = 2000;
    ASSERT_TRUE(folder.write(QStringLiteral("long.gif"), movingBarGif(kFrames)));
    activateMainWindow();
    const QString escFlag = keyOnFlag(folder, QStringLiteral("press-esc"), QStringLiteral("Escape"));
    QString said;
    bool escSent = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!state->core.jobs.busy())
            return;
        if (said.isEmpty())
            said = runningText();
        if (!escSent && store().count() > 0)
            escSent = raiseFlag(escFlag);
    });
    watch.start();
    dialogs->answers.push_back(folder.file(QStringLiteral("long.gif")));
    window->menus().action(QStringLiteral("文件/打开GIF动画"))->trigger();
    ASSERT_TRUE(state->core.jobs.busy());
    ASSERT_TRUE(waitForJobs(state->core.jobs, 120000));
    watch.stop();
    ASSERT_TRUE(escSent) << "no frame went in";
    EXPECT_EQ(said, QStringLiteral("正在打开GIF动画……按 Esc 停止"));
    EXPECT_TRUE(runningText().isEmpty());
    const int stored = store().count();
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kFrames) << "Esc did not stop the opening";
    EXPECT_EQ(window->framePanel()->rowCount(), stored);
    EXPECT_TRUE(decodePicture(store().readFramePicture(stored).value_or(QByteArray())).has_value());
    EXPECT_TRUE(prompts->shown.empty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window->progressBar()->value(), 0);
}

// 帧操作/添加图片 of large pictures, chosen in the program's own chooser: the pictures go in
// as a job while the window answers, 进度条1 counting them from the first; F2 typed
// meanwhile is refused (no recording starts to replace them); Esc on the main window stops
// the job, and the pictures added until then stay with their rows.
TEST_F(FileJobs, PicturesGoInAsAJobThatF2WaitsForAndEscStops)
{
    constexpr int kPictures = 30;
    QDir(folder.path()).mkdir(QStringLiteral("pictures"));
    QStringList names;
    QRandomGenerator random(46);
    for (int i = 0; i < kPictures; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(qRgb(20 * (i % 12), 90, 200 - 5 * i));
        for (int n = 0; n < 20000; ++n)
            image.setPixel(int(random.bounded(1600)), int(random.bounded(1200)), random.generate() | 0xFF000000u);
        const QString name = QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(folder.write(QStringLiteral("pictures/") + name, encodePng(image)));
        names << name;
    }
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(store().addFrame(encodeBmp(small), 0, false, 70));
    refreshFrameMarks(store(), window->frameView(), true);
    activateMainWindow();

    const QString f2Flag = keyOnFlag(folder, QStringLiteral("press-f2"), QStringLiteral("F2"));
    const QString escFlag = keyOnFlag(folder, QStringLiteral("press-esc"), QStringLiteral("Escape"));
    const QString refusal = JobService::busyText(QStringLiteral("添加图片"));
    int progressSeen = 0;
    bool f2Sent = false, f2Refused = false, escSent = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!state->core.jobs.busy())
            return;
        progressSeen = std::max(progressSeen, window->progressBar()->value());
        // Once the first picture is in, F2; once it was refused, Esc.
        if (!f2Sent && store().count() > 1)
            f2Sent = raiseFlag(f2Flag);
        if (f2Sent && !f2Refused)
            f2Refused = window->statusBar()->currentMessage() == refusal;
        if (f2Refused && !escSent)
            escSent = raiseFlag(escFlag);
    });
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<FileChooserDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(chooser);
        chooser->goToPlace(folder.file(QStringLiteral("pictures")));
        QListWidget* list = chooser->fileList();
        for (const QString& name : names)
            list->setCurrentRow(int(chooser->rowTitles().indexOf(name)), QItemSelectionModel::Select);
        QCoreApplication::processEvents();
        chooser->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
    });
    window->menus().action(QStringLiteral("帧操作/添加图片"))->trigger();
    ASSERT_TRUE(state->core.jobs.busy()) << "the pictures did not go in as a job";
    watch.start();
    ASSERT_TRUE(waitForJobs(state->core.jobs, 120000));
    watch.stop();
    EXPECT_TRUE(f2Refused) << "F2 was not refused while the pictures went in";
    EXPECT_TRUE(escSent);
    QTest::qWait(300); // a recording F2 started would have emptied the frames by now
    EXPECT_FALSE(state->recording.recordingOpen);
    const int stored = store().count();
    EXPECT_GT(stored, 1);
    EXPECT_LT(stored, 1 + kPictures) << "Esc did not stop the job";
    EXPECT_EQ(window->framePanel()->rowCount(), stored);
    EXPECT_EQ(store().readFramePicture(stored), folder.read(QStringLiteral("pictures/") + names[stored - 2]));
    EXPECT_GT(progressSeen, 0);
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("是否自动高整图片大小？")});
}

} // namespace
