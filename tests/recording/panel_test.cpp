// SPDX-License-Identifier: GPL-3.0-or-later
// The recording panel's options in section "录制设置", minimising while recording and
// the region overlay's band.
#include "recording/recorder.h"
#include "recording/recording_fixture.h"
#include "recording/region_overlay.h"
#include "recording/sources.h"

#include "core/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

const QString kSection = QString::fromUtf8(kSectionRecording);

struct PanelOptions : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    std::unique_ptr<MainWindow> window;

    void open()
    {
        state->core.prompts = std::make_unique<FakePrompts>();
        state->recording.captureSource = std::make_shared<NullCaptureSource>();
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
    }
    QString stored(const char* key) { return Settings(folder.file(QStringLiteral("gifpz.ini"))).read(kSection, QString::fromUtf8(key)); }
};

TEST_F(PanelOptions, DefaultsWhenTheFileHasNone)
{
    open();
    RecordingPanel& panel = *window->recordingPanel();
    EXPECT_EQ(panel.formatBox()->currentIndex(), 2);
    EXPECT_EQ(state->core.frameFormat, 2);
    EXPECT_FALSE(panel.cursorCheck()->isChecked());
    EXPECT_FALSE(panel.loopCheck()->isChecked());
    EXPECT_EQ(panel.rateBox()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(panel.frameLimitBox()->currentText(), QStringLiteral("不限"));
    EXPECT_EQ(panel.sizeLimitBox()->currentText(), QStringLiteral("512"));
    EXPECT_TRUE(window->menus().action(QStringLiteral("录制/录制时最小化"))->isChecked());
    EXPECT_EQ(panel.recordButton()->text(), QStringLiteral("录制(&L)"));
    EXPECT_EQ(panel.pauseButton()->text(), QStringLiteral("暂停(&T)"));
    EXPECT_FALSE(panel.pauseButton()->isEnabled());
    EXPECT_EQ(panel.playButton()->text(), QStringLiteral("播放(&B)"));
}

TEST_F(PanelOptions, ReadFromTheFileAndWrittenWhenChanged)
{
    {
        Settings settings(folder.file(QStringLiteral("gifpz.ini")));
        settings.write(kSection, QString::fromUtf8(kKeyRecordFormat), QStringLiteral("5"));
        settings.write(kSection, QString::fromUtf8(kKeyRecordCursor), QStringLiteral("真"));
        settings.write(kSection, QString::fromUtf8(kKeyFramesPerSecond), QStringLiteral("2秒"));
        settings.write(kSection, QString::fromUtf8(kKeyFrameLimit), QStringLiteral("100"));
        settings.write(kSection, QString::fromUtf8(kKeySizeLimit), QStringLiteral("7"));
    }
    open();
    RecordingPanel& panel = *window->recordingPanel();
    EXPECT_EQ(panel.formatBox()->currentIndex(), 5);
    EXPECT_TRUE(panel.cursorCheck()->isChecked());
    EXPECT_EQ(panel.rateBox()->currentText(), QStringLiteral("2秒"));
    EXPECT_EQ(panel.frameLimitBox()->currentText(), QStringLiteral("100"));
    EXPECT_EQ(panel.sizeLimitBox()->currentText(), QStringLiteral("7"));

    panel.cursorCheck()->click();
    EXPECT_EQ(stored(kKeyRecordCursor), QStringLiteral("假"));
    panel.loopCheck()->click();
    EXPECT_EQ(stored(kKeyLoopPlayback), QStringLiteral("真"));
    panel.formatBox()->setCurrentIndex(1);
    emit panel.formatBox()->activated(1);
    EXPECT_EQ(stored(kKeyRecordFormat), QStringLiteral("1"));
    EXPECT_EQ(state->core.frameFormat, 1);
    panel.rateBox()->setCurrentIndex(4);
    emit panel.rateBox()->activated(4);
    EXPECT_EQ(stored(kKeyFramesPerSecond), QStringLiteral("10"));
    panel.frameLimitBox()->setCurrentIndex(1);
    emit panel.frameLimitBox()->activated(1);
    EXPECT_EQ(stored(kKeyFrameLimit), QStringLiteral("5"));
    // The size limit and the board-only box are not saved.
    panel.sizeLimitBox()->setCurrentIndex(2);
    emit panel.sizeLimitBox()->activated(2);
    panel.boardOnlyCheck()->click();
    EXPECT_EQ(stored(kKeySizeLimit), QStringLiteral("7"));
    EXPECT_TRUE(state->recording.recordBoardOnly);

    window->menus().action(QStringLiteral("录制/录制时最小化"))->trigger();
    EXPECT_FALSE(window->menus().action(QStringLiteral("录制/录制时最小化"))->isChecked());
    EXPECT_EQ(stored(kKeyMinimizeWhileRecording), QStringLiteral("假"));
}

TEST_F(PanelOptions, TheWindowGoesAwayWhileRecordingAndComesBack)
{
    open();
    struct Case {
        const char* name;
        bool boardOnly;
        bool hidden;
    };
    for (const Case& c : {Case{"minimised", false, true}, Case{"board recorded", true, false}}) {
        window->show();
        window->recordingPanel()->boardOnlyCheck()->setChecked(c.boardOnly);
        toggleRecording(window->recordingHost());
        const bool away = window->isMinimized() || !window->isVisible();
        EXPECT_EQ(away, c.hidden) << c.name;
        toggleRecording(window->recordingHost());
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_FALSE(window->isMinimized()) << c.name;
    }
}

TEST(RegionOverlayBand, DrawnJustOutsideTheDraggedRegion)
{
    QImage frozen(120, 90, QImage::Format_RGB32);
    frozen.fill(qRgb(0, 0, 255));
    int asked = 0;
    RegionOverlay overlay(frozen, [&](const QRect& region) {
        ++asked;
        EXPECT_EQ(region, QRect(20, 10, 40, 30));
        return RegionOverlay::Answer::DragAgain;
    });
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(60, 40));
    QTest::mouseMove(&overlay, QPoint(20, 10));
    EXPECT_EQ(overlay.band(), QRect(20, 10, 40, 30));
    const QImage shown = overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb blue = qRgb(0, 0, 255);
    for (QPoint p : {QPoint(19, 9), QPoint(60, 40), QPoint(19, 40), QPoint(60, 9), QPoint(40, 9)})
        EXPECT_NE(shown.pixel(p), blue) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(20, 10), QPoint(59, 39), QPoint(40, 25), QPoint(18, 8), QPoint(61, 41)})
        EXPECT_EQ(shown.pixel(p), blue) << p.x() << "," << p.y();
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(asked, 1);
    // A click without a drag asks nothing.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, 1);
}

} // namespace
