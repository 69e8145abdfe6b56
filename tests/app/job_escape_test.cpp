// SPDX-License-Identifier: GPL-3.0-or-later
// Esc and long jobs in the real window: Esc on any window that does not use the key itself
// stops the job under way, whatever started it, and the status bar says so while a job
// runs. Keys go to the windows as the window system gives them (to the window, which hands
// them to the widget with the focus).
#include "app/animation_file_fixture.h"

#include "board/frame_display.h"
#include "core/frame_list_view.h"
#include "dialogs/file_chooser.h"
#include "recording/recording_panel.h"
#include "support/gif_builder.h"
#include "support/held_job.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

struct JobEscapeWindow : AnimationFileWindow {
    void SetUp() override
    {
        AnimationFileWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QLabel* runningLabel() { return window->statusBar()->findChild<QLabel*>(QStringLiteral("状态条1_3")); }
    bool runningShown() { return runningLabel() && runningLabel()->isVisible(); }
    void escOn(QWidget* topLevel)
    {
        ASSERT_TRUE(topLevel->windowHandle());
        QTest::keyClick(topLevel->windowHandle(), Qt::Key_Escape);
    }
    // Frames of noise, slow to write anew as pictures.
    void noiseFrames(int count, int w = 320, int h = 240)
    {
        QRandomGenerator random(47);
        for (int i = 0; i < count; ++i) {
            QImage image(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixel(x, y, random.generate() | 0xFF000000u);
            ASSERT_TRUE(store().addFrame(encodeBmp(image), 0, false, 100));
        }
        refreshFrameMarks(store(), window->frameView(), true);
    }
    // The rows follow the store, and each frame reads back whole.
    void expectListMatchesStore()
    {
        EXPECT_EQ(window->framePanel()->rowCount(), store().count());
        for (int n = 1; n <= store().count(); n += std::max(1, store().count() / 7))
            EXPECT_TRUE(decodePicture(store().readFramePicture(n).value_or(QByteArray())).has_value()) << n;
    }
};

// Esc stops a job from the main window and from its panels, with the keyboard focus on a
// control there or not. A dialog takes Esc to close itself, and the job goes on. While the
// job runs the status bar says what runs and that Esc stops it.
TEST_F(JobEscapeWindow, EscStopsTheJobFromEveryWindowThatDoesNotUseIt)
{
    QPointer<QDialog> other = new QDialog(window.get());
    other->setWindowTitle(QStringLiteral("other"));
    struct Case {
        const char* where;
        std::function<QWidget*()> focus; // the window that gets the key, its focus set
        bool stops;
    };
    const std::vector<Case> cases = {
        {"main window", [&]() -> QWidget* { return window.get(); }, true},
        {"frame panel's list",
         [&]() -> QWidget* {
             window->framePanel()->frameList()->setFocus();
             return window->framePanel();
         },
         true},
        {"frame panel's delay box",
         [&]() -> QWidget* {
             window->framePanel()->delayBox()->setFocus();
             return window->framePanel();
         },
         true},
        {"recording panel", [&]() -> QWidget* { return window->recordingPanel(); }, true},
        {"a dialog",
         [&]() -> QWidget* {
             other->show();
             return other.data();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_FALSE(runningShown());
        HeldJob job(state->core.jobs, QStringLiteral("保存草稿"));
        ASSERT_TRUE(job.started());
        ASSERT_TRUE(runningLabel());
        EXPECT_TRUE(runningShown());
        EXPECT_EQ(runningLabel()->text(), QStringLiteral("正在保存草稿……按 Esc 停止"));
        QWidget* target = c.focus();
        ASSERT_TRUE(target);
        target->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(target));
        escOn(target);
        if (c.stops) {
            EXPECT_TRUE(waitForJobs(state->core.jobs, 5000)) << "Esc did not stop the job";
            EXPECT_FALSE(runningShown());
        } else {
            EXPECT_TRUE(waitUntil([&] { return !other->isVisible(); }, 5000)) << "the dialog did not close";
            QTest::qWait(50);
            EXPECT_TRUE(state->core.jobs.busy()) << "the dialog's Esc stopped the job";
        }
    }
    // With no job Esc does nothing new.
    escOn(window.get());
    EXPECT_FALSE(state->core.jobs.busy());
    EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
}

// A GIF of `count` frames of 120 × 90, a bar moving over stripes.
QByteArray stripedGif(int count)
{
    const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(250, 250, 250)};
    std::vector<GifBuilderImage> images;
    for (int i = 0; i < count; ++i) {
        GifBuilderImage image;
        image.rect = QRect(0, 0, 120, 90);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                image.indexes.push_back(quint8(x >= i % 110 && x < i % 110 + 10 ? 3 : (y / 8) % 3));
        image.disposal = DISPOSE_DO_NOT;
        image.delay = 4;
        images.push_back(std::move(image));
    }
    return buildGif(120, 90, colours, images);
}

// The jobs that menu items start with no window of their own stop with Esc on the main
// window: an opening leaves the frames that were there or those it put in, each with its
// row; a save leaves nothing half-written under the chosen name; nothing is said.
TEST_F(JobEscapeWindow, EscStopsTheJobsThatMenuItemsStart)
{
    constexpr int kFrames = 150;
    noiseFrames(kFrames);
    // The inputs: a draft of these frames, a long GIF, noise pictures.
    menu("保存草稿", files.file("whole.cg"));
    ASSERT_EQ(lastMessage(), QStringLiteral("保存完毕！"));
    ASSERT_TRUE(files.write("long.gif", stripedGif(600)));
    QDir(files.path()).mkdir("pictures");
    QDir(files.path()).mkdir("out");
    QStringList pictureNames;
    QRandomGenerator random(48);
    for (int i = 0; i < 24; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000u);
        const QString name = QStringLiteral("pictures/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(files.write(name, encodePng(image)));
        pictureNames << QFileInfo(name).fileName();
    }
    const auto chooseAllPictures = [&] {
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<FileChooserDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            chooser->goToPlace(files.file("pictures"));
            QListWidget* list = chooser->fileList();
            for (const QString& name : pictureNames)
                list->setCurrentRow(int(chooser->rowTitles().indexOf(name)), QItemSelectionModel::Select);
            QCoreApplication::processEvents();
            chooser->findChild<QPushButton*>("按钮1")->click();
        });
    };
    // Two frames of its own before each job, so that an opening that replaced them shows.
    const auto twoFrames = [&] {
        store().clearFrameStore();
        for (int i = 0; i < 2; ++i) {
            QImage small(6, 4, QImage::Format_RGB32);
            small.fill(qRgb(9, 9, 9 + i));
            ASSERT_TRUE(store().addFrame(encodeBmp(small), 0, false, 70));
        }
        refreshFrameMarks(store(), window->frameView(), true);
    };
    struct Case {
        const char* item;
        std::function<void()> prepare; // the frames there, the file dialog's answer
        std::function<void()> check;   // what a stopped job leaves
    };
    const std::vector<Case> cases = {
        {"文件/打开GIF动画",
         [&] {
             twoFrames();
             dialogs->answers.push_back(files.file("long.gif"));
         },
         [&] {
             EXPECT_NE(store().count(), 600) << "the opening ran to its end";
             expectListMatchesStore();
         }},
        {"文件/打开草稿",
         [&] {
             twoFrames();
             dialogs->answers.push_back(files.file("whole.cg"));
         },
         [&] {
             EXPECT_NE(store().count(), kFrames) << "the opening ran to its end";
             expectListMatchesStore();
         }},
        {"文件/保存草稿",
         [&] {
             store().clearFrameStore();
             window->frameView().removeAllRows();
             noiseFrames(kFrames);
             dialogs->answers.push_back(files.file("out/stopped.cg"));
         },
         [&] {
             EXPECT_EQ(QDir(files.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList())
                 << "a draft was left";
             EXPECT_EQ(store().count(), kFrames);
         }},
        {"帧操作/保存所有帧", [&] { dialogs->answers.push_back(files.file("out/f.png")); },
         [&] {
             const QStringList written = QDir(files.file("out")).entryList(QDir::Files | QDir::Hidden);
             EXPECT_LT(written.size(), kFrames) << "the save ran to its end";
             for (const QString& name : written)
                 EXPECT_TRUE(decodePicture(files.read("out/" + name)).has_value()) << name.toStdString();
         }},
        {"帧操作/添加图片", [&] { chooseAllPictures(); },
         [&] {
             EXPECT_LT(store().count(), kFrames + 24) << "the pictures all went in";
             EXPECT_GE(store().count(), kFrames);
             expectListMatchesStore();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        prompts->shown.clear();
        c.prepare();
        QAction* item = window->menus().action(QString::fromUtf8(c.item));
        ASSERT_TRUE(item);
        item->trigger();
        ASSERT_TRUE(state->core.jobs.busy()) << "no job started";
        EXPECT_TRUE(runningShown());
        escOn(window.get());
        ASSERT_TRUE(waitForJobs(state->core.jobs));
        EXPECT_FALSE(runningShown());
        // The question before the pictures are chosen, and no word after.
        for (const auto& shown : prompts->shown)
            EXPECT_EQ(shown.text, QStringLiteral("是否自动高整图片大小？"));
        c.check();
        expectNoBlockLeftOver(store());
        ASSERT_TRUE(waitForFramesShown(board().canvases));
    }
}

} // namespace
