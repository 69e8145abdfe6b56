// SPDX-License-Identifier: GPL-3.0-or-later
// The effect windows with real X input: xdotool types the text and presses 添加 in the
// windows the menus open, over the program's window in this process, and the frames are
// read back from the frame store.
#include "app/app_state.h"
#include "app/main_window.h"
#include "board/board_state.h"
#include "codec/picture.h"
#include "effects/picture_motion_effect_dialog.h"
#include "effects/snow_effect_dialog.h"
#include "effects/typing_effect_dialog.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/xdotool.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool clickOn(QWidget* widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return xdotool(at(p) << QStringLiteral("click") << QStringLiteral("1"));
}

struct EffectsInput : RealWindowTest {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        makeWindow();
        window->move(900, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename Dialog>
    Dialog* open(const char* item)
    {
        window->menus().action(QString::fromUtf8(item))->trigger();
        auto* dialog = window->findChild<Dialog*>();
        if (dialog) {
            dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
            (void)QTest::qWaitForWindowExposed(dialog);
        }
        return dialog;
    }
    QImage frame(int n)
    {
        const std::optional<QByteArray> bytes = state->core.frameStore.readFramePicture(n);
        return bytes ? decodePicture(*bytes).value_or(QImage()) : QImage();
    }
};

TEST_F(EffectsInput, TypedTextBecomesOneFramePerLetter)
{
    auto* dialog = open<TypingEffectDialog>("特效/打字效果");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(clickOn(dialog->textBox()));
    ASSERT_TRUE(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("ab")}));
    ASSERT_TRUE(waitUntil([&] { return dialog->textBox()->toPlainText() == QLatin1String("ab"); }, 5000))
        << dialog->textBox()->toPlainText().toStdString();
    ASSERT_TRUE(clickOn(dialog->addButton()));
    ASSERT_TRUE(waitUntil([&] { return prompts->texts().contains(QStringLiteral("添加完毕")); }, 5000));
    ASSERT_EQ(state->core.frameStore.count(), 2);

    // Frame 1 shows "a" at the placement point, frame 2 "ab".
    const QPoint at = state->board.document.placementPoint;
    Canvas expected = state->board.canvases.mainBoard;
    expected.drawText(at.x(), at.y(), QStringLiteral("a"));
    EXPECT_EQ(frame(1), expected.image());
    expected.drawText(at.x(), at.y(), QStringLiteral("ab"));
    EXPECT_EQ(frame(2), expected.image());
    EXPECT_NE(frame(1), frame(2));
}

TEST_F(EffectsInput, PictureMotionMovesThePictureTheChosenWay)
{
    QImage picture(100, 40, QImage::Format_RGB32);
    picture.fill(qRgb(220, 20, 60));
    ASSERT_TRUE(folder.write(QStringLiteral("p.png"), encodePng(picture)));
    auto* dialog = open<PictureMotionEffectDialog>("特效/动态显示图片");
    ASSERT_NE(dialog, nullptr);
    dialog->pathBox()->setText(folder.file(QStringLiteral("p.png")));
    dialog->xBox()->setText(QStringLiteral("300"));
    dialog->yBox()->setText(QStringLiteral("150"));
    dialog->framesBox()->setText(QStringLiteral("5"));
    ASSERT_TRUE(clickOn(dialog->modeButton(MotionMode::slideLeft)));
    ASSERT_TRUE(clickOn(dialog->addButton()));
    ASSERT_TRUE(waitUntil([&] { return prompts->texts().contains(QStringLiteral("添加完毕")); }, 5000));
    ASSERT_EQ(state->core.frameStore.count(), 5);

    // Each frame: the picture's box, found by its colour, lies where the way puts it.
    const std::vector<MotionBox> boxes = motionFrameBoxes(MotionMode::slideLeft, 300, 150, 100, 40, 5);
    for (int n = 1; n <= 5; ++n) {
        const QImage image = frame(n);
        QRect found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(220, 20, 60))
                    found |= QRect(x, y, 1, 1);
        const MotionBox& b = boxes[size_t(n - 1)];
        EXPECT_EQ(found, QRect(int(b.left), int(b.top), int(b.width), int(b.height))) << "frame " << n;
    }
}

TEST_F(EffectsInput, SnowFallsAlongAPathDrawnWithTheMouse)
{
    auto* dialog = open<SnowEffectDialog>("特效/雪花效果");
    ASSERT_NE(dialog, nullptr);
    SnowPathBoard* board = dialog->pathBoard();
    const QPoint top = board->mapToGlobal(QPoint(70, 10));
    QStringList stroke = at(top) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int y = 20; y <= 160; y += 10)
        stroke += at(top + QPoint(0, y - 10));
    stroke += QStringList{QStringLiteral("mouseup"), QStringLiteral("1")};
    ASSERT_TRUE(xdotool(stroke));
    ASSERT_TRUE(waitUntil([&] { return board->canvas().pixel(70, 100) == 0; }, 5000));
    ASSERT_TRUE(clickOn(dialog->keepPathButton()));
    ASSERT_TRUE(waitUntil([&] { return dialog->pathBoard()->canvas().pixel(70, 100) != 0; }, 5000));

    // One flake, shown with its background rectangle, starting on the path itself.
    dialog->countBox()->setText(QStringLiteral("1"));
    dialog->startMinBox()->setText(QStringLiteral("0"));
    dialog->startMaxBox()->setText(QStringLiteral("0"));
    dialog->transparencyBox()->setEditText(QStringLiteral("无"));
    ASSERT_TRUE(clickOn(dialog->framesBox())); // a click empties it
    ASSERT_TRUE(waitUntil([&] { return dialog->framesBox()->text().isEmpty(); }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("4")}));
    ASSERT_TRUE(waitUntil([&] { return dialog->framesBox()->text() == QLatin1String("4"); }, 5000));
    ASSERT_TRUE(clickOn(dialog->addButton()));
    ASSERT_TRUE(waitUntil([&] { return prompts->texts().contains(QStringLiteral("添加完毕")); }, 5000));
    ASSERT_EQ(state->core.frameStore.count(), 4);

    // The flake's grey rectangle moves down one path point a frame, in one column.
    std::vector<QRect> boxes;
    for (int n = 1; n <= 4; ++n) {
        const QImage image = frame(n);
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(0xEC, 0xEC, 0xEC))
                    box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty()) << "frame " << n;
        boxes.push_back(box);
    }
    int down = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].left(), boxes[0].left()) << "frame " << i + 1;
        EXPECT_NE(boxes[i].top(), boxes[i - 1].top()) << "frame " << i + 1;
        down += boxes[i].top() > boxes[i - 1].top() ? 1 : 0;
    }
    EXPECT_GE(down, 2); // at most one step starts the path again
}

} // namespace
