// SPDX-License-Identifier: GPL-3.0-or-later
// Long work through the real window on an X server: frame deletes on a large store and
// effect runs asked for too much. A timer of the test measures how long the window's
// event loop is held up; xdotool gives the clicks and the Esc key.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "platform/file_dialog.h"
#include "effects/picture_motion_effect_dialog.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/xdotool.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QDialog>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest the window may seem held up here. The program's goal (no pause over 100 ms)
// is measured by bench/job_pauses; a sanitizer build on a loaded machine, where the
// window's thread waits its turn for the processor, shows only that the window kept
// answering.
constexpr qint64 kHeldUpMs = 1000;

// The longest time between two ticks of a 5 ms timer while it lives: how long the window
// would not have answered.
class PauseMeter {
public:
    PauseMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (clock_.isValid())
                longest_ = std::max(longest_, clock_.restart());
            else
                clock_.start();
            ++ticks_;
        });
        timer_.start();
    }
    qint64 longestMs() const { return longest_; }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

QByteArray solidBmp(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(seed & 0xff, (seed >> 8) & 0xff, 7));
    return encodeBmp(image);
}

qint64 diskBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

struct LongWork : RealWindowTest {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        // What earlier tests wrote goes to the disk first: writes held up by its writeback
        // would count as pauses of this one.
        ::sync();
        makeWindow(true);
        ASSERT_NE(window->framePanel(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return window->framePanel()->isVisible(); }));
        QTest::qWait(200);
    }
    FrameStore& store() { return state->core.frameStore; }
    QTreeWidget* list() { return window->framePanel()->frameList(); }
    void showRows() { refreshFrameMarks(store(), window->frameView(), true); }

    // 删除帧 from the list's own pop-up menu: a right click on a selected row, then a
    // click on the item.
    bool deleteThroughThePopup(int selectedRow)
    {
        const size_t selected = window->framePanel()->selectedRows().size();
        list()->scrollToItem(list()->topLevelItem(selectedRow));
        QTest::qWait(100);
        const QRect rect = list()->visualItemRect(list()->topLevelItem(selectedRow));
        const QPoint at = list()->viewport()->mapToGlobal(rect.center());
        if (!xdotool(::at(at) + QStringList{QStringLiteral("click"), QStringLiteral("3")}))
            return false;
        QMenu* menu = nullptr;
        if (!waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                       5000))
            return false;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("删除帧"))
                item = a;
        if (!item || window->framePanel()->selectedRows().size() != selected)
            return false; // the right click must leave the selection as it was
        const QPoint itemAt = menu->mapToGlobal(menu->actionGeometry(item).center());
        return xdotool(::at(itemAt) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    }
};

TEST_F(LongWork, ScatteredFramesGoInOnePassThroughThePanelsMenu)
{
    constexpr int kFrames = 4000;
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(store().addFrame(solidBmp(16, 12, i), 0, false, 10 + i % 7));
    showRows();
    ASSERT_EQ(list()->topLevelItemCount(), kFrames);
    // Every other row, and a run at the end: 2,100 rows.
    std::vector<int> kept;
    list()->clearSelection();
    for (int r = 0; r < kFrames; ++r) {
        const bool doomed = r % 2 == 0 || r >= 3800;
        list()->topLevelItem(r)->setSelected(doomed);
        if (!doomed)
            kept.push_back(r);
    }
    ASSERT_EQ(window->framePanel()->selectedRows().size(), size_t(kFrames) - kept.size());
    std::vector<QByteArray> expected;
    for (const int r : kept)
        expected.push_back(*store().readFramePicture(r + 1));

    PauseMeter meter;
    ASSERT_TRUE(deleteThroughThePopup(0));
    ASSERT_TRUE(waitUntil([&] { return store().count() == int(kept.size()); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return !store().reclaimPending(); }, 20000));
    QTest::qWait(100);
    EXPECT_LT(meter.longestMs(), kHeldUpMs) << "the window was held up";
    EXPECT_GT(meter.ticks(), 10);

    ASSERT_EQ(list()->topLevelItemCount(), int(kept.size()));
    EXPECT_TRUE(window->framePanel()->selectedRows().empty());
    for (size_t i = 0; i < kept.size(); i += 97) {
        EXPECT_EQ(store().readFramePicture(int(i) + 1), expected[i]) << i;
        EXPECT_EQ(list()->topLevelItem(int(i))->text(0), QString::number(i + 1));
        EXPECT_EQ(list()->topLevelItem(int(i))->text(1), QString::number(10 + kept[i] % 7));
    }
    EXPECT_EQ(window->framePanel()->statusText(), QStringLiteral("帧数：%1").arg(kept.size()));
}

TEST_F(LongWork, TheFirstFrameOfALargeStoreGoesWithoutHoldingUpTheWindow)
{
    // 512 MiB of 480 x 360 frames, on the disk as a long recording's are. (The frame shown
    // after the delete is drawn on the board: a small one keeps that out of the figure.)
    const QByteArray frame = solidBmp(480, 360, 1);
    for (int i = 0; *store().fileLength() < (qint64(512) << 20); ++i) {
        QByteArray p = frame;
        p[100] = char(i);
        ASSERT_TRUE(store().addFrame(p, 0, false, 100));
    }
    {
        const int fd = ::open(QFile::encodeName(store().path()).constData(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
    showRows();
    const int count = store().count();
    const QByteArray second = *store().readFramePicture(2);
    const qint64 diskBefore = diskBytes(store().path());
    list()->clearSelection();
    list()->topLevelItem(0)->setSelected(true);

    {
        PauseMeter meter;
        ASSERT_TRUE(deleteThroughThePopup(0));
        ASSERT_TRUE(waitUntil([&] { return store().count() == count - 1; }, 60000));
        ASSERT_TRUE(waitUntil([&] { return !store().reclaimPending(); }, 60000));
        QTest::qWait(100);
        EXPECT_LT(meter.longestMs(), kHeldUpMs) << "deleting frame 1 held the window up";
        EXPECT_GT(meter.ticks(), 10);
    }
    EXPECT_EQ(store().readFramePicture(1), second);
    EXPECT_EQ(list()->topLevelItemCount(), count - 1);
    EXPECT_LT(diskBytes(store().path()), diskBefore - frame.size() / 2) << "the frame's disk space was not given back";

    // 全部删除 of the rest, answered Yes.
    prompts->yesNoAnswers = {true};
    {
        PauseMeter meter;
        window->menus().action(QStringLiteral("帧操作/全部删除"))->trigger();
        ASSERT_EQ(store().count(), 0);
        ASSERT_TRUE(waitUntil([&] { return !store().reclaimPending(); }, 60000));
        QTest::qWait(100);
        EXPECT_LT(meter.longestMs(), kHeldUpMs) << "emptying the store held the window up";
    }
    EXPECT_EQ(store().fileLength(), 0);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

TEST_F(LongWork, AnEffectAskedForTooMuchIsRefusedAndARunStopsWithEsc)
{
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(qRgb(220, 20, 60));
    ASSERT_TRUE(folder.write(QStringLiteral("p.png"), encodePng(picture)));
    window->menus().action(QStringLiteral("特效/动态显示图片"))->trigger();
    auto* dialog = window->findChild<PictureMotionEffectDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->pathBox()->setText(folder.file(QStringLiteral("p.png")));
    const auto clickAdd = [&] {
        // (away first: a move to where the pointer already is would wait for ever)
        const QPoint p = dialog->addButton()->mapToGlobal(dialog->addButton()->rect().center());
        return xdotool(at(p + QPoint(0, 60)))
               && xdotool(at(p) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    };

    // Too many frames: refused with the numbers, nothing added, the window stays.
    dialog->framesBox()->setText(QStringLiteral("20000"));
    ASSERT_TRUE(clickAdd());
    ASSERT_TRUE(waitUntil([&] { return !prompts->texts().isEmpty(); }, 10000));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("这次要添加 20000 帧，超过了一次最多可添加的 10000 帧，没有添加。")});
    EXPECT_EQ(store().count(), 0);
    EXPECT_TRUE(dialog->isVisible());

    // Too many bytes for the board's size: refused with the numbers.
    dialog->framesBox()->setText(QStringLiteral("9000"));
    ASSERT_TRUE(clickAdd());
    ASSERT_TRUE(waitUntil([&] { return prompts->texts().size() == 2; }, 10000));
    EXPECT_TRUE(prompts->texts().last().startsWith(QStringLiteral("这次要添加约 ")));
    EXPECT_TRUE(
        prompts->texts().last().endsWith(QStringLiteral(" MB 的帧数据，超过了一次最多可添加的 4096 MB，没有添加。")))
        << prompts->texts().last().toStdString();
    EXPECT_EQ(store().count(), 0);

    // A long run: 进度条1 moves while the window answers, and Esc stops it. (xdotool waits
    // in a process of its own: starting one from inside the run would hold this process up.)
    dialog->framesBox()->setText(QStringLiteral("3000"));
    dialog->timeBox()->setText(QStringLiteral("90000"));
    QPointer<PictureMotionEffectDialog> alive(dialog);
    int progressSeen = 0;
    qint64 longestDuringRun = 0;
    QElapsedTimer sinceTick;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool running = state->core.jobs.busy();
        if (running && sinceTick.isValid())
            longestDuringRun = std::max(longestDuringRun, sinceTick.elapsed());
        if (running)
            sinceTick.start();
        else
            sinceTick.invalidate();
        progressSeen = std::max(progressSeen, window->progressBar()->value());
    });
    watch.start();
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("sleep"), QStringLiteral("4"),
                                                                    QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(clickAdd());
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }, 120000))
        << "the dialog did not close: " << store().count() << " frames, "
        << (alive && alive->isVisible() ? "visible" : "hidden") << ", "
        << prompts->texts().join(QLatin1Char('|')).toStdString();
    watch.stop();
    const int made = store().count();
    EXPECT_GE(made, 1);
    EXPECT_LT(made, 3000) << "Esc did not stop the run";
    EXPECT_GT(progressSeen, 0);
    EXPECT_EQ(window->progressBar()->value(), 0);
    // A run without events would be one pause of many seconds.
    EXPECT_LT(longestDuringRun, kHeldUpMs) << "the window was held up during the run";
    // The frames made stay, whole, and the rows follow them; no "添加完毕".
    EXPECT_EQ(list()->topLevelItemCount(), made);
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("添加完毕")));
    EXPECT_TRUE(decodePicture(*store().readFramePicture(made)).has_value());
    EXPECT_FALSE(state->core.jobs.busy());
}

// 文件/保存动画 as a user saves a long GIF: the window answers while the save runs on, 进度条1
// moves from the start, and Esc on 动画保存 stops it: no file, no word, the dialog stays open
// until a second Esc closes it.
TEST_F(LongWork, ASaveStopsWithEscOnItsDialog)
{
    // Frames of thousands of colours scattered at random: slow to map to a palette.
    std::vector<QRgb> colours(4096);
    QRandomGenerator random(7);
    for (QRgb& c : colours)
        c = random.generate() | 0xFF000000u;
    for (int i = 0; i < 60; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = colours[random.bounded(int(colours.size()))];
        }
        ASSERT_TRUE(store().addFrame(encodeBmp(image), 0, false, 100));
    }
    showRows();
    FakeFileDialogs* files = answeringFileDialogs(*state);
    const QString gif = folder.file(QStringLiteral("long.gif"));
    files->answers = {gif};

    bool stopped = false, closed = false, messages = false, fileLeft = true;
    int progressSeen = 0, progressMaximum = 0;
    qint64 stopMs = -1, longestDuringSave = 0;
    // The dialog runs its own loop: the user's part happens inside it.
    QTimer::singleShot(0, [&] {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !QTest::qWaitForWindowActive(dialog))
            return;
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("保存钮"));
        const QPoint at = save->mapToGlobal(save->rect().center());
        PauseMeter meter;
        if (!xdotool(::at(at) + QStringList{QStringLiteral("click"), QStringLiteral("1")}))
            return;
        if (!waitUntil([&] { return state->core.jobs.busy(); }, 5000))
            return;
        // Well into the save: the palette pass is done.
        waitUntil([&] {
            progressSeen = window->progressBar()->value();
            progressMaximum = window->progressBar()->maximum();
            return progressSeen > 60;
        });
        QElapsedTimer sinceEsc;
        sinceEsc.start();
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        stopped = waitUntil([&] { return !state->core.jobs.busy(); }, 10000);
        stopMs = sinceEsc.elapsed();
        longestDuringSave = meter.longestMs();
        QTest::qWait(100);
        messages = !prompts->shown.empty();
        fileLeft = !QDir(folder.path()).entryList({QStringLiteral("long.gif*")}, QDir::Files | QDir::Hidden).isEmpty();
        if (!dialog || !dialog->isVisible())
            return;
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        closed = waitUntil([&] { return !dialog || !dialog->isVisible(); }, 5000);
        if (!closed && dialog)
            dialog->reject();
    });
    window->menus().action(QStringLiteral("文件/保存动画"))->trigger();

    EXPECT_EQ(progressMaximum, 120); // the palette pass and the writing pass
    EXPECT_GT(progressSeen, 60);
    EXPECT_LT(progressSeen, 120) << "the save ended before Esc";
    EXPECT_TRUE(stopped) << "Esc did not stop the save";
    // Esc goes through xdotool and the X server; a sanitizer build on a busy machine.
    EXPECT_LT(stopMs, 1500);
    // The save keeps every core busy besides.
    EXPECT_LT(longestDuringSave, kHeldUpMs) << "the window was held up during the save";
    EXPECT_FALSE(messages) << prompts->texts().join('|').toStdString();
    EXPECT_FALSE(fileLeft);
    EXPECT_TRUE(closed) << "the second Esc did not close the dialog";
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_EQ(store().count(), 60);
    EXPECT_EQ(list()->topLevelItemCount(), 60);
}

} // namespace
