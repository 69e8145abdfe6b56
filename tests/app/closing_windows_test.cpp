// SPDX-License-Identifier: GPL-3.0-or-later
// The windows that close themselves when their run ends (the four effect windows and the
// decompose window), over the real main window: while the run goes the controls that open
// a dialog are disabled, and a dialog still open over the window when the run ends (a
// chooser, a message box) keeps the window until it has been closed and the handler that
// opened it is done; the window closes after it and the run's frames all stay.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "core/frame_marks.h"
#include "effects/colour_text_effect_dialog.h"
#include "effects/picture_motion_effect_dialog.h"
#include "effects/snow_effect_dialog.h"
#include "effects/typing_effect_dialog.h"
#include "export/decompose_gif_dialog.h"
#include "platform/colour_picker.h"
#include "platform/open_dialogs.h"
#include "support/fakes.h"
#include "support/gif_builder.h"
#include "support/real_window.h"
#include "support/wait.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// While a stand-in dialog is open, this is what it does: it waits, handling events,
// until the run has ended, lets a window that was closed meanwhile go as its deletion
// would, and notes whether the window it was opened from is still there.
struct DialogHold {
    JobService* jobs = nullptr;
    QPointer<QWidget> owner;
    int held = 0;
    bool ownerKeptWhileOpen = true;
    bool ranAfterTheRun = true;

    void hold()
    {
        if (!owner)
            return; // nothing to watch
        ++held;
        ranAfterTheRun = waitUntil([this] { return !jobs->busy(); }) && ranAfterTheRun;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ownerKeptWhileOpen = ownerKeptWhileOpen && !owner.isNull();
    }
    // The window went while the dialog was open: the dialog is cancelled, so that its
    // opener touches as little as it can of what is gone.
    bool ownerGone() const { return held > 0 && owner.isNull(); }
};

class HoldingFileDialogs final : public FileDialogs {
public:
    explicit HoldingFileDialogs(DialogHold& hold) : hold_(hold) {}
    std::deque<std::optional<QString>> answers;
    std::optional<QString> run(const FileDialogRequest&) override
    {
        hold_.hold();
        if (answers.empty() || hold_.ownerGone())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

private:
    DialogHold& hold_;
};

// The message boxes: "添加完毕" and the others answered at once, the one named held open
// as a real box is, a dialog running over the window it was shown from.
class HoldingPrompts final : public Prompts {
public:
    HoldingPrompts(DialogHold& hold, QStringList& shown) : hold_(hold), shown_(shown) {}
    QString heldText;
    void message(const QString& text, const QString&, PromptIcon) override
    {
        shown_ << text;
        if (text == heldText) {
            const OpenDialogScope open;
            hold_.hold();
        }
    }
    bool askYesNo(const QString& text, const QString&, PromptIcon) override { return shown_ << text, false; }
    PromptAnswer askYesNoCancel(const QString& text, const QString&, PromptIcon) override
    {
        shown_ << text;
        return PromptAnswer::Cancel;
    }
    std::optional<QString> askText(const QString& text, const QString&, const QString&) override
    {
        shown_ << text;
        return std::nullopt;
    }

private:
    DialogHold& hold_;
    QStringList& shown_;
};

struct ClosingWindows : RealWindowTest {
    DialogHold holding;
    QStringList shown;
    HoldingFileDialogs* files = nullptr;
    HoldingPrompts* boxes = nullptr;

    void SetUp() override
    {
        holding.jobs = &state->core.jobs;
        state->core.commonDialog.reset();
        auto dialogs = std::make_unique<HoldingFileDialogs>(holding);
        files = dialogs.get();
        state->core.fileDialogs = std::move(dialogs);
        state->core.commonDialog = std::make_unique<CommonDialog>(*state->core.fileDialogs);
        auto prompts = std::make_unique<HoldingPrompts>(holding, shown);
        boxes = prompts.get();
        state->core.prompts = std::move(prompts);
        makeWindow();
        ColourPicker::setChooser([this](Colour, QWidget*) -> std::optional<Colour> {
            holding.hold();
            return holding.ownerGone() ? std::nullopt : std::optional<Colour>(0x0000FF);
        });
    }
    void TearDown() override
    {
        ColourPicker::setChooser({});
        RealWindowTest::TearDown();
    }

    template <typename Dialog>
    Dialog* open(const char* item)
    {
        window->menus().action(QString::fromUtf8(item))->trigger();
        return window->findChild<Dialog*>();
    }
    QString picture()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 40));
        const QString path = folder.file(QStringLiteral("picture.png"));
        return image.save(path) ? path : QString();
    }
    QString gif()
    {
        std::vector<GifBuilderImage> frames;
        for (int i = 0; i < 3; ++i)
            frames.push_back({QRect(0, 0, 4, 4),
                              std::vector<quint8>(16, quint8(i % 2)),
                              {},
                              DISPOSAL_UNSPECIFIED,
                              NO_TRANSPARENT_COLOR,
                              5});
        // Written once: a run may be reading it when it is chosen again.
        const QString path = folder.file(QStringLiteral("three.gif"));
        if (QFileInfo::exists(path))
            return path;
        return folder.write(QStringLiteral("three.gif"), buildGif(4, 4, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, frames))
                   ? path
                   : QString();
    }
};

// One kind of window: how it is opened and filled, how its run starts, the controls that
// open a dialog, how a dialog is opened over it while the run goes (its controls being
// disabled, the way a dialog already open would be there), and the frames its run makes.
struct WindowKind {
    const char* name;
    std::function<QDialog*(ClosingWindows&)> openAndFill;
    std::function<void(QDialog*)> startRun;
    std::function<std::vector<QWidget*>(QDialog*)> openers;
    std::function<void(ClosingWindows&, QDialog*)> openDialogOver;
    int frames;
};

std::vector<WindowKind> windowKinds()
{
    return {
        {"picture motion, its picture chooser",
         [](ClosingWindows& t) -> QDialog* {
             auto* d = t.open<PictureMotionEffectDialog>("特效/动态显示图片");
             d->pathBox()->setText(t.picture());
             d->framesBox()->setText(QStringLiteral("20"));
             return d;
         },
         [](QDialog* d) { static_cast<PictureMotionEffectDialog*>(d)->addButton()->click(); },
         [](QDialog* d) -> std::vector<QWidget*> {
             auto* m = static_cast<PictureMotionEffectDialog*>(d);
             return {m->openButton(), m->colourPicker()};
         },
         [](ClosingWindows& t, QDialog* d) {
             t.files->answers.push_back(t.picture());
             static_cast<PictureMotionEffectDialog*>(d)->openMotionPicture();
         },
         20},
        {"snow, its own flake chooser",
         [](ClosingWindows& t) -> QDialog* {
             auto* d = t.open<SnowEffectDialog>("特效/雪花效果");
             d->pathBoard()->startSnowPath(QPoint(40, 2));
             d->pathBoard()->drawSnowPath(QPoint(40, 160));
             d->pathBoard()->endSnowPath();
             d->keepPathButton()->click();
             d->countBox()->setText(QStringLiteral("5"));
             d->framesBox()->setText(QStringLiteral("6"));
             d->placementBox()->setCurrentText(QStringLiteral("帧列表后"));
             return d;
         },
         [](QDialog* d) { static_cast<SnowEffectDialog*>(d)->addButton()->click(); },
         [](QDialog* d) -> std::vector<QWidget*> {
             auto* s = static_cast<SnowEffectDialog*>(d);
             return {s->typeBox(), s->transparentPicker(), s->backgroundPicker()};
         },
         [](ClosingWindows&, QDialog* d) {
             auto* s = static_cast<SnowEffectDialog*>(d);
             s->chooseFlakeType(s->typeBox()->findText(QStringLiteral("自定义")));
         },
         6},
        {"typing, its colour chooser",
         [](ClosingWindows& t) -> QDialog* {
             auto* d = t.open<TypingEffectDialog>("特效/打字效果");
             d->textBox()->setPlainText(QStringLiteral("abcd"));
             return d;
         },
         [](QDialog* d) { static_cast<TypingEffectDialog*>(d)->addButton()->click(); },
         [](QDialog* d) -> std::vector<QWidget*> { return {static_cast<TypingEffectDialog*>(d)->colourPicker()}; },
         [](ClosingWindows&, QDialog* d) { emit static_cast<TypingEffectDialog*>(d)->colourPicker()->clicked(); }, 4},
        {"colour text, the message of its colour list's 添加",
         [](ClosingWindows& t) -> QDialog* {
             auto* d = t.open<ColorTextEffectDialog>("特效/变色文字");
             d->textBox()->setPlainText(QStringLiteral("ab"));
             for (const char* colour : {"255", "65280", "16711680"}) {
                 d->colourValueBox()->setText(QString::fromUtf8(colour));
                 d->addColourButton()->click();
             }
             d->colourValueBox()->clear();
             return d;
         },
         [](QDialog* d) { static_cast<ColorTextEffectDialog*>(d)->addButton()->click(); },
         [](QDialog* d) -> std::vector<QWidget*> { return {static_cast<ColorTextEffectDialog*>(d)->colourPicker()}; },
         [](ClosingWindows& t, QDialog* d) {
             t.boxes->heldText = QStringLiteral("请输入要变的颜色值");
             static_cast<ColorTextEffectDialog*>(d)->addColourButton()->click();
         },
         3},
        {"decompose, its GIF chooser",
         [](ClosingWindows& t) -> QDialog* {
             auto* d = t.open<DecomposeGifDialog>("文件/分解GIF动画");
             t.files->answers.push_back(t.gif());
             d->chooseGif();
             return d;
         },
         [](QDialog* d) { static_cast<DecomposeGifDialog*>(d)->decomposeButton()->click(); },
         [](QDialog* d) -> std::vector<QWidget*> { return {static_cast<DecomposeGifDialog*>(d)->openButton()}; },
         [](ClosingWindows& t, QDialog* d) {
             t.files->answers.push_back(t.gif());
             static_cast<DecomposeGifDialog*>(d)->chooseGif();
         },
         3},
    };
}

TEST_F(ClosingWindows, WhileARunGoesTheControlsThatOpenADialogAreDisabled)
{
    for (const WindowKind& kind : windowKinds()) {
        SCOPED_TRACE(kind.name);
        QPointer<QDialog> dialog = kind.openAndFill(*this);
        ASSERT_TRUE(dialog);
        for (QWidget* opener : kind.openers(dialog))
            EXPECT_TRUE(opener->isEnabled()) << opener->objectName().toStdString();
        kind.startRun(dialog);
        ASSERT_TRUE(state->core.jobs.busy());
        for (QWidget* opener : kind.openers(dialog))
            EXPECT_FALSE(opener->isEnabled()) << opener->objectName().toStdString() << " while the run goes";
        ASSERT_TRUE(waitForJobs(state->core.jobs));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << "closed at the run's end";
        ASSERT_TRUE(state->core.frameStore.clearFrameStore());
        rebuildFrameRows(state->core.frameStore, window->frameView());
    }
}

TEST_F(ClosingWindows, AWindowWhoseRunEndsUnderAnOpenDialogClosesOnlyAfterIt)
{
    for (const WindowKind& kind : windowKinds()) {
        SCOPED_TRACE(kind.name);
        shown.clear();
        QPointer<QDialog> dialog = kind.openAndFill(*this);
        ASSERT_TRUE(dialog);
        kind.startRun(dialog);
        ASSERT_TRUE(state->core.jobs.busy());
        holding = DialogHold{&state->core.jobs, dialog.data()};
        kind.openDialogOver(*this, dialog);
        EXPECT_EQ(holding.held, 1) << "a dialog was opened over the window";
        EXPECT_TRUE(holding.ranAfterTheRun);
        EXPECT_TRUE(holding.ownerKeptWhileOpen) << "the window went while the dialog over it was open";
        holding = DialogHold{&state->core.jobs, {}};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << "the window closes once the dialog has";
        EXPECT_EQ(state->core.frameStore.count(), kind.frames);
        EXPECT_EQ(window->framePanel()->rowCount(), kind.frames);
        EXPECT_TRUE(shown.contains(QStringLiteral("添加完毕")) || shown.contains(QStringLiteral("分解完毕！")))
            << shown.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(state->core.frameStore.clearFrameStore());
        rebuildFrameRows(state->core.frameStore, window->frameView());
    }
}

} // namespace
