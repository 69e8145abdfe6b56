// SPDX-License-Identifier: GPL-3.0-or-later
// The jobs of drafts, GIF input, picture files and the editor transfer read or replace the
// frames on a worker: a recording under way ends first (keeping its frames), so that the
// recorder does not change the frames meanwhile.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "recording/recording_fixture.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct RecordingAndJobs : RealWindowTest {
    std::shared_ptr<FakeCaptureSource> source = std::make_shared<FakeCaptureSource>();
    FakeFileDialogs* dialogs = nullptr;
    TempFolder files;

    void SetUp() override
    {
        dialogs = answeringFileDialogs(*state);
        source->screens = {solidPicture(64, 48, qRgb(10, 200, 30))};
        state->recording.captureSource = source;
        makeWindow();
        state->recording.minimiseWhileRecording = false;
        window->recordingHost().showMinimiseWhileRecording();
    }
};

TEST_F(RecordingAndJobs, ARunningRecordingEndsBeforeTheJobKeepingItsFrames)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(200, 0, 0));
    ASSERT_TRUE(files.write("one.gif", encodeGif(picture)));
    const struct {
        const char* item;
        QString answer;
    } cases[] = {
        {"文件/保存草稿", files.file("a.cg")},
        {"帧操作/保存所有帧", files.file("f.bmp")},
        {"文件/打开GIF动画", files.file("one.gif")},
        {"文件/打开草稿", files.file("a.cg")},
    };
    int draftFrames = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        window->recordingPanel()->recordButton()->click();
        ASSERT_EQ(state->recording.recorderState, RecorderState::recording);
        ASSERT_TRUE(waitUntil([&] { return state->core.frameStore.count() > 0; }, 10000));
        dialogs->answers = {c.answer};
        window->menus().action(QString::fromUtf8(c.item))->trigger();
        EXPECT_EQ(state->recording.recorderState, RecorderState::idle);
        EXPECT_FALSE(state->recording.recordingOpen);
        ASSERT_TRUE(waitForJobs(state->core.jobs));
        const int count = state->core.frameStore.count();
        EXPECT_GT(count, 0);
        QTest::qWait(300); // a recorder still going would add or drop frames by now
        EXPECT_EQ(state->core.frameStore.count(), count);
        EXPECT_EQ(window->framePanel()->rowCount(), count);
        if (draftFrames < 0)
            draftFrames = count;
    }
    EXPECT_TRUE(QFile::exists(files.file("f1.bmp")));
    // The draft holds what was recorded until the save: the frames it opens with.
    EXPECT_EQ(state->core.frameStore.count(), draftFrames);
}

} // namespace
