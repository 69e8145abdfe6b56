// SPDX-License-Identifier: GPL-3.0-or-later
// The counts and the chosen row after the frame list changes, on a real X server with
// real clicks: a recording, then 文件/打开GIF动画 over a chosen row, then 全部删除 from the
// list's pop-up menu. No row stays chosen, and the frame panel's and the main window's
// status bars count the frames there are.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "app/status_parts.h"
#include "recording/recording_host.h"
#include "recording/recording_panel.h"
#include "recording/sources.h"
#include "support/gif_builder.h"
#include "support/real_window.h"
#include "support/wait.h"
#include "support/xdotool.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct FrameCountsOnX : RealWindowTest {
    FakeFileDialogs* dialogs = nullptr;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        dialogs = answeringFileDialogs(*state);
        makeWindow(true);
        state->recording.minimiseWhileRecording = false;
        ASSERT_TRUE(waitUntil([&] { return panel().isVisible(); }));
        QTest::qWait(200);
    }
    FramePanel& panel() { return *window->framePanel(); }
    QTreeWidget* list() { return panel().frameList(); }
    QString part(int n) { return statusPartText(*window, n); }

    bool click(QWidget* widget, QPoint at, const char* button = "1")
    {
        widget->window()->raise();
        widget->window()->activateWindow();
        // From a little aside: a move to where the pointer already is would wait for a
        // motion that never comes.
        return xdotool(::at(widget->mapToGlobal(at) + QPoint(3, 3)))
               && xdotool(::at(widget->mapToGlobal(at)) << QStringLiteral("click") << QString::fromUtf8(button));
    }
    QPoint rowCentre(int row)
    {
        list()->scrollToItem(list()->topLevelItem(row));
        return list()->visualItemRect(list()->topLevelItem(row)).center();
    }
    // A click on a row: it becomes the current row, its delay goes into 延迟框.
    bool chooseRow(int row)
    {
        return click(list()->viewport(), rowCentre(row))
               && waitUntil([&] { return panel().currentRow() == row; }, 3000);
    }
    // An item of the list's pop-up menu, opened with a right click on a row.
    bool popupItem(int row, const QString& caption)
    {
        if (!click(list()->viewport(), rowCentre(row), "3"))
            return false;
        QMenu* menu = nullptr;
        if (!waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                       5000))
            return false;
        for (QAction* item : menu->actions())
            if (item->text() == caption)
                return click(menu, menu->actionGeometry(item).center());
        return false;
    }
    void expectNoRowChosen(int frames)
    {
        EXPECT_EQ(panel().rowCount(), frames);
        EXPECT_EQ(list()->currentItem(), nullptr);
        EXPECT_TRUE(list()->selectedItems().isEmpty());
        EXPECT_EQ(panel().statusText(), QStringLiteral("帧数：%1").arg(frames));
        EXPECT_EQ(part(1), QStringLiteral("帧数：%1").arg(frames));
        EXPECT_TRUE(part(2).startsWith(QStringLiteral("大小："))) << part(2).toStdString();
        EXPECT_EQ(part(0), QString()) << "the recording's time went with its frames";
    }
};

TEST_F(FrameCountsOnX, NoRowStaysChosenAndTheCountsFollowAGifAndDeleteAll)
{
    // A recording of a small window whose colour changes: a few frames.
    QWidget changing;
    changing.setWindowFlag(Qt::WindowStaysOnTopHint);
    changing.setGeometry(1700, 700, 60, 40);
    changing.setAutoFillBackground(true);
    changing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&changing));
    int phase = 0;
    QTimer changer;
    QObject::connect(&changer, &QTimer::timeout, &changing, [&] {
        QPalette p = changing.palette();
        p.setColor(QPalette::Window, QColor::fromHsv((++phase * 37) % 360, 255, 255));
        changing.setPalette(p);
    });
    changer.start(40);
    const QRect area(changing.mapToGlobal(QPoint(0, 0)), changing.size());
    state->recording.recordRegion = Rect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    selectRegionSource(window->recordingHost());
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("10"));
    QPushButton* record = window->recordingPanel()->recordButton();
    ASSERT_TRUE(click(record, record->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return state->recording.recordingOpen; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return state->core.frameStore.count() >= 4; }, 10000));
    ASSERT_TRUE(click(record, record->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return !state->recording.recordingOpen; }, 3000));
    changer.stop();
    const int recorded = state->core.frameStore.count();
    ASSERT_EQ(panel().rowCount(), recorded);
    EXPECT_TRUE(part(0).startsWith(QStringLiteral("时长："))) << part(0).toStdString();
    EXPECT_EQ(part(1), QStringLiteral("帧数：%1").arg(recorded));

    // A row chosen, its delay in the box; then a GIF of three frames of 100 ms.
    ASSERT_TRUE(chooseRow(1));
    const int chosenDelay = state->core.frameStore.frame(2).delayMs;
    EXPECT_EQ(panel().delayBox()->text(), QString::number(chosenDelay));
    std::vector<GifBuilderImage> images;
    for (int i = 0; i < 3; ++i)
        images.push_back({QRect(0, 0, 8, 6), std::vector<quint8>(48, quint8(i % 2)), {}, 0, -1, 10});
    ASSERT_TRUE(
        folder.write(QStringLiteral("three.gif"), buildGif(8, 6, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, images)));
    dialogs->answers.push_back(folder.file(QStringLiteral("three.gif")));
    window->menus().action(QStringLiteral("文件/打开GIF动画"))->trigger();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_EQ(state->core.frameStore.count(), 3);
    expectNoRowChosen(3);
    EXPECT_EQ(panel().delayCell(1), QStringLiteral("100"));
    // 修改当前帧 has no row to write.
    prompts->shown.clear();
    panel().replaceButton()->click();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请选择要修改的帧")});

    // 全部删除 from the pop-up menu of a chosen row.
    ASSERT_TRUE(chooseRow(2));
    prompts->yesNoAnswers = {true};
    ASSERT_TRUE(popupItem(2, QStringLiteral("全部删除")));
    ASSERT_TRUE(waitUntil([&] { return state->core.frameStore.count() == 0; }, 3000));
    expectNoRowChosen(0);
}

} // namespace
