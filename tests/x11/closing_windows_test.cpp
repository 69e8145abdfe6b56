// SPDX-License-Identifier: GPL-3.0-or-later
// An effect window whose run ends while a real dialog of its own is open over it (the
// picture chooser, a message box), on the X server with the program's real dialogs: the
// window stays until the dialog has been answered, then closes, and every frame stays.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "core/frame_marks.h"
#include "effects/colour_text_effect_dialog.h"
#include "effects/picture_motion_effect_dialog.h"
#include "platform/prompts.h"
#include "support/real_window.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct ClosingWindowsOnX : RealWindowTest {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        // The real message boxes, as the program shows them.
        state->core.prompts = std::make_unique<DialogPrompts>();
        makeWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename Dialog>
    Dialog* open(const char* item)
    {
        window->menus().action(QString::fromUtf8(item))->trigger();
        auto* dialog = window->findChild<Dialog*>();
        if (dialog) {
            dialog->raise();
            dialog->activateWindow();
            (void)QTest::qWaitForWindowExposed(dialog);
            (void)waitUntil([dialog] { return dialog->isActiveWindow(); }, 5000);
        }
        return dialog;
    }
};

// Answers the dialogs as a user would, looking every few milliseconds: "添加完毕" at once;
// the dialog opened over the effect window only once the run has ended and "添加完毕" has
// been answered, noting then whether the effect window is still there.
class Answerer {
public:
    Answerer(JobService& jobs, QPointer<QWidget> effectWindow, QString chosenFile)
        : jobs_(jobs), effectWindow_(std::move(effectWindow)), chosenFile_(std::move(chosenFile))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    bool finishedAnswered = false;
    bool heldAnswered = false;
    bool windowThereWhenAnswered = false;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box && box->text() == QStringLiteral("添加完毕")) {
            finishedAnswered = true;
            box->accept();
            return;
        }
        if (!modal || heldAnswered || !finishedAnswered || jobs_.busy())
            return;
        windowThereWhenAnswered = !effectWindow_.isNull();
        heldAnswered = true;
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(chosenFile_);
            static_cast<QDialog*>(files)->accept(); // as its 打开 does
            if (files->isVisible())                 // the name was not taken: no hanging
                static_cast<QDialog*>(files)->reject();
        } else if (box) {
            box->accept();
        }
    }

    JobService& jobs_;
    QPointer<QWidget> effectWindow_;
    QString chosenFile_;
    QTimer timer_;
};

TEST_F(ClosingWindowsOnX, AnEffectWindowWhoseRunEndsUnderItsOwnDialogClosesAfterIt)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(30, 90, 200));
    const QString picture = folder.file(QStringLiteral("picture.png"));
    ASSERT_TRUE(image.save(picture));

    struct Case {
        const char* name;
        std::function<QDialog*()> openAndStart;
        std::function<void(QDialog*)> openDialogOver;
        int frames;
    };
    const Case cases[] = {
        {"picture motion, the picture chooser",
         [&]() -> QDialog* {
             auto* d = open<PictureMotionEffectDialog>("特效/动态显示图片");
             if (!d)
                 return nullptr;
             d->pathBox()->setText(picture);
             d->framesBox()->setText(QStringLiteral("30"));
             d->addButton()->click();
             return d;
         },
         // The chooser as one already open when the run ends.
         [](QDialog* d) { static_cast<PictureMotionEffectDialog*>(d)->openMotionPicture(); }, 30},
        {"colour text, the message of its list's 添加",
         [&]() -> QDialog* {
             auto* d = open<ColorTextEffectDialog>("特效/变色文字");
             if (!d)
                 return nullptr;
             d->textBox()->setPlainText(QStringLiteral("ab"));
             for (int i = 0; i < 30; ++i)
                 d->colourList()->addItem(QString::number(i * 4000));
             d->placementBox()->setCurrentText(QStringLiteral("帧列表后"));
             d->addButton()->click();
             return d;
         },
         // 色值框 is empty: 按钮3 says so in a box.
         [](QDialog* d) { static_cast<ColorTextEffectDialog*>(d)->addColourButton()->click(); }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QDialog> dialog = c.openAndStart();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(state->core.jobs.busy());
        Answerer answerer(state->core.jobs, dialog.data(), picture);
        c.openDialogOver(dialog);
        EXPECT_TRUE(answerer.finishedAnswered);
        EXPECT_TRUE(answerer.heldAnswered);
        EXPECT_TRUE(answerer.windowThereWhenAnswered) << "the window went while its dialog was open";
        EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the window closes after its dialog";
        EXPECT_EQ(state->core.frameStore.count(), c.frames);
        EXPECT_EQ(window->framePanel()->rowCount(), c.frames);
        ASSERT_TRUE(state->core.frameStore.clearFrameStore());
        rebuildFrameRows(state->core.frameStore, window->frameView());
    }
}

} // namespace
