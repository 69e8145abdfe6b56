// SPDX-License-Identifier: GPL-3.0-or-later
// The effect windows: what they show when they open, the boxes that write the placement
// point, the colour list, the position presets, and 添加 closing a window after a run.
#include "effects/colour_text_effect_dialog.h"
#include "effects/effects_fixture.h"
#include "effects/picture_motion_effect_dialog.h"
#include "effects/typing_effect_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

namespace {

using EffectDialogs = EffectsFixture;

TEST_F(EffectDialogs, PlacementComboFollowsTheSelectedRowWhenAWindowOpens)
{
    host.boardState.document.placementPoint = QPoint(33, 44);
    for (const int row : {-1, 0}) {
        SCOPED_TRACE(row);
        if (row >= 0)
            makeFrames({100}, row);
        std::unique_ptr<TypingEffectDialog> typing(openTypingEffectDialog(host));
        std::unique_ptr<ColorTextEffectDialog> colour(openColorTextEffectDialog(host));
        std::unique_ptr<PictureMotionEffectDialog> motion(openPictureMotionEffectDialog(host));
        EXPECT_TRUE(typing->isVisible());
        EXPECT_EQ(typing->placementBox()->currentText(), row < 0 ? "帧列表后" : "附加到选中帧及后面帧");
        EXPECT_EQ(colour->placementBox()->currentText(), row < 0 ? "帧列表后" : "附加到选中帧及后面帧");
        EXPECT_EQ(motion->placementBox()->currentText(), row < 0 ? "帧列表后" : "选中帧前");
        for (QLineEdit* box : {typing->xBox(), colour->xBox(), motion->xBox()})
            EXPECT_EQ(box->text(), "33");
        EXPECT_EQ(typing->speedBox()->text(), "100");
        EXPECT_EQ(motion->framesBox()->text(), "10");
        EXPECT_TRUE(motion->modeButton(MotionMode::scaleTopDown)->isChecked());
    }
}

TEST_F(EffectDialogs, TextPositionBoxesWriteThePlacementPointAtOnceMotionBoxesOnAdd)
{
    std::unique_ptr<TypingEffectDialog> typing(openTypingEffectDialog(host));
    typing->xBox()->setText(QStringLiteral("12px"));
    typing->yBox()->setText(QStringLiteral("-7"));
    EXPECT_EQ(host.boardState.document.placementPoint, QPoint(12, -7));
    std::unique_ptr<ColorTextEffectDialog> colour(openColorTextEffectDialog(host));
    colour->yBox()->setText(QStringLiteral("9"));
    EXPECT_EQ(host.boardState.document.placementPoint, QPoint(12, 9));

    std::unique_ptr<PictureMotionEffectDialog> motion(openPictureMotionEffectDialog(host));
    motion->chooseMotionPosition(QStringLiteral("右下角"));
    EXPECT_EQ(motion->xBox()->text(), QString::number(kWidth));
    EXPECT_EQ(motion->yBox()->text(), QString::number(kHeight));
    EXPECT_EQ(host.boardState.document.placementPoint, QPoint(12, 9));
    motion->chooseMotionPosition(QStringLiteral("自定"));
    EXPECT_EQ(motion->xBox()->text(), QString::number(kWidth));
}

TEST_F(EffectDialogs, ColourListTakesTypedValuesAsTheyAreAndPickedColours)
{
    std::unique_ptr<ColorTextEffectDialog> dialog(openColorTextEffectDialog(host));
    dialog->addColorValue();
    EXPECT_EQ(messages(), QStringList{"请输入要变的颜色值"});
    dialog->colourValueBox()->setText(QStringLiteral("0x12 绿"));
    dialog->addColorValue();
    dialog->colourPicker()->pick(0x00FF00);
    dialog->colourPicker()->pick(0x00FF00);
    EXPECT_EQ(dialog->request().colours, (QStringList{"0x12 绿", "65280", "65280"}));
}

TEST_F(EffectDialogs, AddClosesAWindowOnlyAfterARun)
{
    QPointer<TypingEffectDialog> typing = openTypingEffectDialog(host);
    typing->addButton()->click();
    ASSERT_TRUE(typing); // refused: no text
    EXPECT_EQ(messages(), QStringList{"输入要添加打字效果的文本"});
    typing->textBox()->setPlainText(QStringLiteral("ab"));
    typing->addButton()->click();
    ASSERT_TRUE(waitForJobs(host.coreState.jobs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(typing);
    EXPECT_EQ(store.count(), 2);

    QPointer<PictureMotionEffectDialog> motion = openPictureMotionEffectDialog(host);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(folder.write(QStringLiteral("p.bmp"), encodeBmp(picture)));
    auto* dialogs = new FakeFileDialogs;
    host.coreState.fileDialogs.reset(dialogs);
    host.coreState.commonDialog = std::make_unique<CommonDialog>(*dialogs);
    dialogs->answers = {folder.file(QStringLiteral("p.bmp"))};
    motion->openButton()->click();
    EXPECT_EQ(motion->pathBox()->text(), folder.file(QStringLiteral("p.bmp")));
    motion->framesBox()->setText(QStringLiteral("3"));
    motion->modeButton(MotionMode::slideLeft)->setChecked(true);
    EXPECT_EQ(motion->request().mode, MotionMode::slideLeft);
    motion->addButton()->click();
    ASSERT_TRUE(waitForJobs(host.coreState.jobs));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(motion);
    EXPECT_EQ(store.count(), 5);
}

} // namespace
