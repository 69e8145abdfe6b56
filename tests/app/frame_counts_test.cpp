// SPDX-License-Identifier: GPL-3.0-or-later
// The counts and the selection follow every change of the frame list: after a GIF or a
// draft replaced the frames and after 全部删除, no row is left chosen, and the frame
// panel's and the main window's status bars count the frames there are.
#include "app/status_parts.h"
#include "codec/picture.h"
#include "core/frame_marks.h"
#include "app/animation_file_fixture.h"
#include "recording/recording_host.h"
#include "support/gif_builder.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QByteArray solidBmp(QRgb colour)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(colour);
    return encodeBmp(image);
}

struct FrameCounts : AnimationFileWindow {
    FramePanel& panel() { return *window->framePanel(); }

    // n frames of their own colours and delays, in rows.
    void makeFrames(int n)
    {
        if (store().count() > 0)
            ASSERT_TRUE(store().clearFrameStore());
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(store().addFrame(solidBmp(qRgb(40 * i, 0, 0)), 0, false, 100 + i));
        refreshFrameMarks(store(), window->frameView(), true);
    }
    // The figures a recording leaves in the main window's status bar, with the rows it
    // refreshes at its end.
    void recorded(const char* time, const char* count, const char* size)
    {
        RecordingHost& host = window->recordingHost();
        state->recording.recordingOpen = true;
        host.setStatusPart(0, QString::fromUtf8(time));
        host.setStatusPart(1, QString::fromUtf8(count));
        host.setStatusPart(2, QString::fromUtf8(size));
        state->recording.recordingOpen = false;
        host.refreshFrameRows();
    }
    QString part(int n) { return statusPartText(*window, n); }
};

TEST_F(FrameCounts, NoRowStaysChosenAndEveryCountFollowsAReplacedList)
{
    const QString draft = files.file(QStringLiteral("two.cg"));
    makeFrames(2);
    menu("保存草稿", draft);
    ASSERT_TRUE(QFileInfo::exists(draft));
    const QString gif = files.file(QStringLiteral("three.gif"));
    const std::vector<QRgb> colours = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    std::vector<GifBuilderImage> images;
    for (int i = 0; i < 3; ++i)
        images.push_back({QRect(0, 0, 8, 6), std::vector<quint8>(48, quint8(i % 2)), {}, 0, -1, 10});
    ASSERT_TRUE(files.write(QStringLiteral("three.gif"), buildGif(8, 6, colours, images)));

    FakePrompts& answers = *prompts;
    const struct {
        const char* name;
        std::function<void()> change;
        int count;
    } cases[] = {
        {"打开GIF动画", [&] { menu("打开GIF动画", gif); }, 3},
        {"打开草稿", [&] { menu("打开草稿", draft); }, 2},
        {"全部删除",
         [&] {
             answers.yesNoAnswers = {true};
             window->menus().action(QStringLiteral("帧操作/全部删除"))->trigger();
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeFrames(5);
        recorded("时长：0分7秒", "帧数：23", "大小：0.99Mb");
        EXPECT_EQ(part(0), QStringLiteral("时长：0分7秒")) << "the recording's own frames";
        // Row 3 chosen: its delay goes into the box.
        panel().selectRow(2);
        ASSERT_EQ(panel().delayBox()->text(), QStringLiteral("102"));
        ASSERT_EQ(state->core.currentFrame, 3);

        c.change();
        ASSERT_EQ(store().count(), c.count);
        EXPECT_EQ(panel().rowCount(), c.count);
        EXPECT_EQ(panel().currentRow(), -1);
        EXPECT_TRUE(panel().selectedRows().empty());
        EXPECT_EQ(panel().statusText(), QStringLiteral("帧数：%1").arg(c.count));
        EXPECT_EQ(part(1), QStringLiteral("帧数：%1").arg(c.count));
        EXPECT_TRUE(part(2).startsWith(QStringLiteral("大小："))) << part(2).toStdString();
        EXPECT_EQ(part(0), QString()) << "the recording's time is not these frames' time";
        // 修改当前帧 has no row to write.
        answers.shown.clear();
        panel().replaceButton()->click();
        EXPECT_EQ(lastMessage(), QStringLiteral("请选择要修改的帧"));
    }
}

TEST_F(FrameCounts, TheMainWindowCountsFramesAndBytesAsARecordingDoes)
{
    // Four frames of one megabyte in all.
    makeFrames(3);
    const qint64 rest = 1048576 - 3 * solidBmp(0).size();
    ASSERT_TRUE(store().addFrame(QByteArray(rest, 'x'), 0, true, 100));
    EXPECT_EQ(part(1), QStringLiteral("帧数：4"));
    EXPECT_EQ(part(2), QStringLiteral("大小：1Mb"));
    // The large one deleted: the three small ones are less than 0.01 MB, rounded up.
    panel().selectRow(3);
    window->menus().action(QStringLiteral("帧操作/删除帧"))->trigger();
    EXPECT_EQ(part(1), QStringLiteral("帧数：3"));
    EXPECT_EQ(part(2), QStringLiteral("大小：0.01Mb"));
}

} // namespace
