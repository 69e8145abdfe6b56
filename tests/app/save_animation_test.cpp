// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_state.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "app/animation_file_fixture.h"
#include "export/export_host.h"
#include "support/file_size_limit.h"
#include "export/save_animation_dialog.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

QByteArray solidBmp(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(w / 2, h / 2, qRgb(255, 255, 255));
    return encodeBmp(image);
}

// gifsicle's description of a GIF: an independent reader.
QString gifInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("gifsicle"), {QStringLiteral("--info"), path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("gifsicle failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList delaysIn(const QString& info)
{
    QStringList out;
    for (const QString& line : info.split('\n')) {
        const qsizetype at = line.indexOf(QStringLiteral("delay "));
        if (line.trimmed().startsWith(QStringLiteral("disposal")))
            out << (at < 0 ? QStringLiteral("0") : line.mid(at + 6).trimmed());
    }
    return out;
}

// The window's export host, with the recording's end stood in for.
class StopCountingHost final : public ExportHost {
public:
    StopCountingHost(ExportHost& inner, std::function<void()> stop)
        : ExportHost(inner.parts()), inner_(inner), stop_(std::move(stop))
    {
    }
    int stops = 0;

    BoardLook boardLook() const override { return inner_.boardLook(); }
    ExportState& exporting() override { return inner_.exporting(); }
    void stopRecording() override
    {
        ++stops;
        stop_();
    }
    std::optional<QString> recordingRateText() const override { return inner_.recordingRateText(); }
    bool recordSound() const override { return inner_.recordSound(); }

private:
    ExportHost& inner_;
    std::function<void()> stop_;
};

struct SaveAnimation : SaveDialogWindow {
    void addFrames(std::initializer_list<int> delays)
    {
        int i = 0;
        for (int delay : delays) {
            const QRgb colour = qRgb(40 * i, 255 - 30 * i, 90);
            ASSERT_TRUE(state->core.frameStore.addFrame(solidBmp(50, 40, colour), 0, false, delay));
            ++i;
        }
    }
    // Presses 保存钮 with the dialog answered by `path`, and waits for the save to end.
    void save(const QString& path)
    {
        dialogs->answers.push_back(path);
        dialog->saveButton()->click();
        ASSERT_TRUE(waitForJobs(state->core.jobs));
    }
};

TEST_F(SaveAnimation, FormatButtonsSwitchTheOptions)
{
    openDialog();
    SaveAnimationDialog& d = *dialog;
    struct Case {
        QRadioButton* button;
        bool loops, dither, interlace, frameFormat, frameRate, newSound;
    };
    // Clicked in this order: AVI after SWF leaves the frame format box off, after GIF on.
    const Case cases[] = {
        {d.formatButton(AnimationFormat::swf), false, false, false, false, true, true},
        {d.formatButton(AnimationFormat::avi), false, false, false, false, false, true},
        {d.formatButton(AnimationFormat::gif), true, true, true, true, false, false},
        {d.formatButton(AnimationFormat::avi), false, false, false, true, false, true},
        {d.formatButton(AnimationFormat::exe), false, false, false, true, false, true},
        {d.formatButton(AnimationFormat::swf), false, false, false, false, true, true},
        {d.formatButton(AnimationFormat::exe), false, false, false, true, false, true},
        {d.formatButton(AnimationFormat::gif), true, true, true, true, false, false},
    };
    // As loaded: GIF chosen, frame rate and new sound off.
    EXPECT_TRUE(d.formatButton(AnimationFormat::gif)->isChecked());
    EXPECT_FALSE(d.frameRateBox()->isEnabled());
    EXPECT_FALSE(d.newSoundCheck()->isEnabled());
    d.interlaceCheck()->setChecked(true);
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(step++);
        c.button->click();
        EXPECT_TRUE(c.button->isChecked());
        EXPECT_EQ(d.loopBox()->isEnabled(), c.loops);
        EXPECT_EQ(d.ditherCheck()->isEnabled(), c.dither);
        EXPECT_EQ(d.interlaceCheck()->isEnabled(), c.interlace);
        EXPECT_EQ(d.frameFormatBox()->isEnabled(), c.frameFormat);
        EXPECT_EQ(d.frameRateBox()->isEnabled(), c.frameRate);
        EXPECT_EQ(d.newSoundCheck()->isEnabled(), c.newSound);
        EXPECT_TRUE(d.interlaceCheck()->isChecked()); // disabling keeps the check
    }
}

// The format buttons of 分组框1, tabbed through from left to right; the checked one
// is the format 保存钮 writes.
TEST_F(SaveAnimation, FormatButtonsInTheirPlaces)
{
    openDialog();
    const struct {
        AnimationFormat format;
        const char* name;
        const char* caption;
        QRect geometry;
    } cases[] = {
        {AnimationFormat::gif, "单选框_GIF", "GIF格式", {8, 17, 72, 20}},
        {AnimationFormat::swf, "单选框_SWF", "SWF格式", {84, 17, 72, 20}},
        {AnimationFormat::avi, "单选框_avi", "AVI格式", {160, 17, 72, 20}},
        {AnimationFormat::exe, "单选框_exe", "EXE格式", {237, 17, 72, 20}},
    };
    EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), std::size(cases));
    QWidget* previous = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRadioButton* button = dialog->formatButton(c.format);
        ASSERT_TRUE(button);
        EXPECT_EQ(dialog->findChild<QRadioButton*>(QString::fromUtf8(c.name)), button);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->geometry(), c.geometry);
        EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("分组框1"));
        if (previous) {
            EXPECT_EQ(previous->nextInFocusChain(), button);
        }
        previous = button;
        button->click();
        EXPECT_EQ(dialog->request().format, c.format);
    }
}

TEST_F(SaveAnimation, OptionsComeFromAndGoToTheSettingsFile)
{
    openDialog();
    // Defaults: no conversion, dithering on, interlacing off, the recording panel's rate.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("动画保存"));
    EXPECT_EQ(dialog->frameFormatBox()->currentText(), QStringLiteral("无"));
    EXPECT_TRUE(dialog->ditherCheck()->isChecked());
    EXPECT_FALSE(dialog->interlaceCheck()->isChecked());
    EXPECT_EQ(dialog->loopBox()->currentText(), QStringLiteral("无限次"));
    EXPECT_EQ(dialog->frameRateBox()->text(), window->recordingPanel()->rateBox()->currentText());

    dialog->frameFormatBox()->setCurrentIndex(2);
    dialog->ditherCheck()->click();
    dialog->interlaceCheck()->click();
    Settings& settings = *state->core.settings;
    EXPECT_EQ(settings.read(kSectionRecording, kKeySaveFrameFormat), QStringLiteral("jpg"));
    EXPECT_EQ(settings.read(kSectionRecording, kKeyDither), QStringLiteral("假"));
    EXPECT_EQ(settings.read(kSectionRecording, kKeyInterlace), QStringLiteral("真"));

    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("2秒")); // taken as it is
    openDialog();
    EXPECT_EQ(dialog->frameRateBox()->text(), QStringLiteral("2秒"));
    EXPECT_EQ(dialog->frameFormatBox()->currentIndex(), 2);
    EXPECT_FALSE(dialog->ditherCheck()->isChecked());
    EXPECT_TRUE(dialog->interlaceCheck()->isChecked());
    EXPECT_EQ(dialog->request().frameFormat, PictureFormat::jpeg);
}

TEST_F(SaveAnimation, GifMatchesTheDialog)
{
    addFrames({15, 9, 1000, 700000});
    state->board.canvases.mainBoard.resize(40, 30); // frames of 50 × 40 are cropped to the board
    const struct {
        QString loopText;
        QString loopLine; // empty: no loop block
    } cases[] = {
        {QStringLiteral("无限次"), QStringLiteral("loop forever")},
        {QStringLiteral("禁止循环"), {}},
        {QStringLiteral("3"), QStringLiteral("loop count 3")},
        {QStringLiteral("0"), {}},
        {QStringLiteral("abc"), {}},
    };
    openDialog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loopText.toStdString());
        prompts->shown.clear();
        dialog->loopBox()->setCurrentText(c.loopText);
        const QString path = out.file(QStringLiteral("a.gif"));
        save(path);
        ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
        EXPECT_EQ(prompts->shown[0].title, QStringLiteral("提示："));
        const QString info = gifInfo(path);
        // The 15 ms frame is too short for viewers: its time goes to the next one.
        EXPECT_TRUE(info.contains(QStringLiteral("3 images"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("logical screen 40x30"))) << info.toStdString();
        EXPECT_FALSE(info.contains(QStringLiteral("50x40")));
        if (c.loopLine.isEmpty())
            EXPECT_FALSE(info.contains(QStringLiteral("loop"))) << info.toStdString();
        else
            EXPECT_TRUE(info.contains(c.loopLine)) << info.toStdString();
        // 15 and 9 ms: one image of 2 hundredths, its 4 ms left over carried on.
        EXPECT_EQ(delaysIn(info), (QStringList{"0.02s", "1.00s", "655.35s"})) << info.toStdString();
        // Empty again: 4 frames, each counted in the palette pass and in the writing pass.
        EXPECT_EQ(window->progressBar()->value(), 0);
        EXPECT_EQ(window->progressBar()->maximum(), 8);
    }
    // The file dialog of the GIF branch.
    ASSERT_FALSE(dialogs->requests.empty());
    const FileDialogRequest& r = dialogs->requests.back();
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.filter, QStringLiteral("gif动画格式(*.gif)|*.gif"));
    EXPECT_EQ(r.defaultExtension, QStringLiteral("gif"));
    EXPECT_EQ(r.title, QStringLiteral("保存"));
}

TEST_F(SaveAnimation, TheDialogStaysOpenAfterASaveAndAltSPressesSave)
{
    addFrames({100});
    openDialog();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("保存(&S)"));
    dialogs->answers.push_back(out.file(QStringLiteral("s.gif")));
    // The mnemonic presses the button, as a click does (after its short press animation).
    QTest::keyClick(dialog.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialogs->requests.empty(); }, 2000));
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(SaveAnimation, InterlacedAndConvertedFramesStillDecode)
{
    addFrames({100, 100});
    openDialog();
    dialog->interlaceCheck()->setChecked(true);
    dialog->frameFormatBox()->setCurrentIndex(2); // every picture JPEG-encoded first
    const QString path = out.file(QStringLiteral("i.gif"));
    save(path);
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    const QString info = gifInfo(path);
    EXPECT_TRUE(info.contains(QStringLiteral("2 images")));
    EXPECT_TRUE(info.contains(QStringLiteral("interlaced"))) << info.toStdString();
}

TEST_F(SaveAnimation, NothingToSaveOrCancelled)
{
    openDialog();
    save(out.file(QStringLiteral("none.gif")));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("没有可保存的动画")});
    EXPECT_EQ(prompts->shown[0].title, QStringLiteral("错误："));
    EXPECT_TRUE(dialogs->requests.empty());

    addFrames({100});
    prompts->shown.clear();
    dialogs->answers.clear();
    window->progressBar()->setValue(7);
    dialog->saveButton()->click(); // the file dialog is cancelled
    EXPECT_EQ(dialogs->requests.size(), 1u);
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(window->progressBar()->value(), 7);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(SaveAnimation, RunningRecordingIsStoppedAndSaved)
{
    addFrames({100});
    // The recording's last frame is stored when it stops, before the save reads the frames.
    StopCountingHost host(window->exportHost(),
                          [&] { state->core.frameStore.addFrame(solidBmp(50, 40, qRgb(1, 2, 3)), 0, false, 200); });
    openDialog(&host);
    const QString path = out.file(QStringLiteral("r.gif"));
    save(path);
    EXPECT_EQ(host.stops, 1);
    EXPECT_TRUE(gifInfo(path).contains(QStringLiteral("2 images")));
}

// The save runs as a job: the window's thread goes on answering while a frame waits in
// the writing pass. Commands that change the frames, and a second 保存钮, are refused in
// the status bar meanwhile; the frames and their rows stay as they are; closing the main
// window stops the save without a file or a word.
TEST_F(SaveAnimation, ASaveRunsAsAJobAndAWindowCloseStopsIt)
{
    addFrames({100, 100, 100, 100});
    openDialog();
    const QString path = out.file(QStringLiteral("c.gif"));
    ASSERT_TRUE(out.write(QStringLiteral("c.gif"), "old bytes"));
    std::atomic<bool> waiting{false}, release{false};
    SaveAnimationRequest request = dialog->request();
    request.dither = [&] { // asked on the save's own thread, frame by frame
        waiting = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    dialogs->answers.push_back(path);
    bool ended = false;
    ASSERT_TRUE(saveAnimation(window->exportHost(), request, [&] { ended = true; }));
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    EXPECT_TRUE(state->core.jobs.busy());
    EXPECT_EQ(state->core.jobs.what(), QStringLiteral("保存动画"));
    // The palette pass is done: the bar shows it, half way.
    EXPECT_TRUE(waitUntil([&] { return window->progressBar()->value() >= 4; }, 2000));
    EXPECT_EQ(window->progressBar()->maximum(), 8);

    window->statusBar()->clearMessage();
    EXPECT_TRUE(framesBusyFor(state->core));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("正在保存动画，请等它完成后再试"));
    window->statusBar()->clearMessage();
    dialogs->answers.push_back(out.file(QStringLiteral("second.gif")));
    dialog->saveButton()->click();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("正在保存动画，请等它完成后再试"));
    EXPECT_EQ(dialogs->requests.size(), 1u) << "the second press asked for a file";
    EXPECT_EQ(store().count(), 4);

    // The close waits for the job, which sees the stop once the frame it holds goes on.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    window->close();
    releaser.join();
    EXPECT_FALSE(state->core.jobs.busy());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(window->closing());
    // Stopped: the old file as it was, nothing beside it, no message.
    EXPECT_EQ(out.read(QStringLiteral("c.gif")), QByteArray("old bytes"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"c.gif"});
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(window->progressBar()->value(), 0);
}

// Frames of noise: every format's file of them is large, and a GIF of them slow.
void addNoiseFrames(FrameStore& store, int count)
{
    for (int i = 0; i < count; ++i) {
        QImage image(160, 120, QImage::Format_RGB32);
        QRandomGenerator random(quint32(i + 1));
        for (int y = 0; y < image.height(); ++y)
            random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.width());
        ASSERT_TRUE(store.addFrame(i % 2 ? encodeJpeg(image) : encodePng(image), 0, false, 100));
    }
}

// Each format's bar: the palette pass and the writing pass for GIF, per cent for AVI, a
// step a frame otherwise.
qint64 progressMaximum(AnimationFormat format, int frames)
{
    return format == AnimationFormat::gif ? 2 * frames : format == AnimationFormat::avi ? 100 : frames;
}

// While a save runs, Esc, the close box and 按钮1 of 动画保存 stop it and the dialog stays
// open: no file is left, an old file of that name stays as it was, nothing is said. Once
// it has stopped, Esc closes the dialog.
TEST_F(SaveAnimation, EscTheCloseBoxOrCancelStopsARunningSaveOfEveryFormat)
{
    addNoiseFrames(store(), 40);
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("5"));
    ASSERT_TRUE(out.write(QStringLiteral("old"), "old bytes"));
    const struct {
        const char* name;
        std::function<void(SaveAnimationDialog&)> stop;
    } ways[] = {
        {"Esc", [](SaveAnimationDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](SaveAnimationDialog& d) { d.close(); }},
        {"按钮1", [](SaveAnimationDialog& d) { d.cancelButton()->click(); }},
    };
    for (const AnimationFormatEntry& entry : animationFormats()) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(entry.caption) + " " + way.name);
            openDialog();
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            dialog->formatButton(entry.format)->click();
            prompts->shown.clear();
            dialogs->answers.push_back(out.file(QStringLiteral("old")));
            dialog->saveButton()->click();
            ASSERT_TRUE(state->core.jobs.busy());
            EXPECT_TRUE(dialog->saving());
            // The bar starts empty, counting to the format's steps.
            EXPECT_EQ(window->progressBar()->value(), 0);
            EXPECT_EQ(window->progressBar()->maximum(), progressMaximum(entry.format, store().count()));
            way.stop(*dialog);
            EXPECT_TRUE(dialog->isVisible());
            ASSERT_TRUE(waitForJobs(state->core.jobs, 5000)) << "the stop was not seen";
            EXPECT_FALSE(dialog->saving());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(prompts->shown.empty()) << prompts->texts().join('|').toStdString();
            EXPECT_EQ(out.read(QStringLiteral("old")), QByteArray("old bytes"));
            EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"old"});
            EXPECT_EQ(window->progressBar()->value(), 0);
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
        }
    }
}

// A write that fails half way (the disk full; here a limit on the size of the files the
// process writes) is told once, "保存失败" and the reason in the format's box, with no
// "保存成功": the old file stays as it was and nothing else is left.
TEST_F(SaveAnimation, AWriteThatFailsHalfWayIsToldOnce)
{
    addNoiseFrames(store(), 24);
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("5"));
    ASSERT_TRUE(out.write(QStringLiteral("old"), "old bytes"));
    openDialog();
    for (const AnimationFormatEntry& entry : animationFormats()) {
        SCOPED_TRACE(entry.caption);
        dialog->formatButton(entry.format)->click();
        prompts->shown.clear();
        const WarningCapture log;
        {
            const FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.ok());
            save(out.file(QStringLiteral("old")));
        }
        ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存失败：文件超出了磁盘或系统允许的大小")});
        EXPECT_EQ(prompts->shown[0].title, QString::fromUtf8(entry.failedTitle ? entry.failedTitle : ""));
        EXPECT_EQ(log.warnings("tamberly.export").filter(QStringLiteral("save failed:")).size(), 1);
        EXPECT_EQ(out.read(QStringLiteral("old")), QByteArray("old bytes"));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"old"});
        EXPECT_EQ(window->progressBar()->value(), 0);
    }
}

TEST_F(SaveAnimation, WriteFailureLeavesNoFile)
{
    addFrames({100, 100});
    openDialog();
    QDir(out.path()).mkdir(QStringLiteral("taken.gif")); // a folder where the file should go
    save(out.file(QStringLiteral("taken.gif")));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("保存失败：已有同名的文件夹")});
    EXPECT_EQ(prompts->shown[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"taken.gif"});
    EXPECT_EQ(window->progressBar()->value(), 0);
}

// Every format tells of a failed write alike: "保存失败" and the reason in the user's
// words, in a box of the format's own title, the reason logged, 进度条1 back at 0.
TEST_F(SaveAnimation, AFailedWriteIsToldWithItsReasonAndLogged)
{
    addFrames({100, 100});
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("5"));
    openDialog();
    QDir(out.path()).mkdir(QStringLiteral("taken")); // a folder where the file should go
    ASSERT_TRUE(out.write(QStringLiteral("plain"), "a file, not a folder"));
    const struct {
        const char* name;
        QString path;
        QString reason;
    } places[] = {
        {"a folder's name", out.file(QStringLiteral("taken")), QStringLiteral("已有同名的文件夹")},
        {"no such folder", out.file(QStringLiteral("none/a.out")), QStringLiteral("文件夹不存在")},
        {"under a plain file", out.file(QStringLiteral("plain/a.out")), QStringLiteral("文件夹不存在")},
        {"too long a name", out.file(QString(300, QLatin1Char('n'))), QStringLiteral("文件名无效")},
    };
    const struct {
        AnimationFormat format;
        QString title;
    } formats[] = {
        {AnimationFormat::gif, QStringLiteral("提示信息")},
        {AnimationFormat::swf, {}},
        {AnimationFormat::avi, {}},
        {AnimationFormat::exe, {}},
    };
    for (const auto& place : places) {
        for (const auto& c : formats) {
            SCOPED_TRACE(testing::Message() << place.name << " / " << int(c.format));
            prompts->shown.clear();
            dialog->formatButton(c.format)->click();
            window->progressBar()->setValue(1);
            const WarningCapture log;
            save(place.path);
            ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存失败：") + place.reason});
            EXPECT_EQ(prompts->shown[0].title, c.title);
            const QStringList failures = log.warnings("tamberly.export").filter(QStringLiteral("save failed:"));
            ASSERT_EQ(failures.size(), 1) << log.warnings("tamberly.export").join('\n').toStdString();
            EXPECT_FALSE(failures[0].endsWith(QStringLiteral("\"\""))) << "no reason: " << failures[0].toStdString();
            EXPECT_EQ(window->progressBar()->value(), 0);
        }
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"plain", "taken"}));
}

// A frame whose picture cannot be read (its record points past the store file's end) or
// decoded (cut short, empty, or no picture at all) ends every save with one message
// naming it: no frame goes into the file in its place, nothing says "保存成功", the old
// file stays as it was and nothing else is left.
TEST_F(SaveAnimation, ABrokenFrameEndsEverySaveWithOneMessageNamingIt)
{
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("5"));
    ASSERT_TRUE(out.write(QStringLiteral("old"), "old bytes"));
    openDialog();
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    const QByteArray png = encodePng(picture);
    const struct {
        const char* name;
        std::function<void(FrameStore&)> addSecond;
    } broken[] = {
        {"bytes past the store file's end",
         [](FrameStore& store) {
             ASSERT_TRUE(store.addFrame(solidBmp(50, 40, qRgb(9, 9, 9)), 0, false, 250));
             store.changeFrame(2).offset = qint64(1) << 40;
         }},
        {"a PNG cut short",
         [&png](FrameStore& store) { ASSERT_TRUE(store.addFrame(png.left(png.size() - 30), 0, false, 250)); }},
        {"no bytes", [](FrameStore& store) { ASSERT_TRUE(store.addFrame(QByteArray(), 0, false, 250)); }},
        {"no picture", [](FrameStore& store) { ASSERT_TRUE(store.addFrame("garbage", 0, false, 250)); }},
    };
    // How each save is started, and the message it ends with.
    const struct {
        const char* name;
        std::function<void()> start;
        QString message;
    } saves[] = {
        {"GIF",
         [&] {
             dialog->formatButton(AnimationFormat::gif)->click();
             save(out.file(QStringLiteral("old")));
         },
         QStringLiteral("保存失败：第 2 帧无法读取或解码")},
        {"SWF",
         [&] {
             dialog->formatButton(AnimationFormat::swf)->click();
             save(out.file(QStringLiteral("old")));
         },
         QStringLiteral("保存失败：第 2 帧无法读取或解码")},
        {"AVI",
         [&] {
             dialog->formatButton(AnimationFormat::avi)->click();
             save(out.file(QStringLiteral("old")));
         },
         QStringLiteral("保存失败：第 2 帧无法读取或解码")},
        {"EXE",
         [&] {
             dialog->formatButton(AnimationFormat::exe)->click();
             save(out.file(QStringLiteral("old")));
         },
         QStringLiteral("保存失败：第 2 帧无法读取或解码")},
        {"draft", [&] { menu("保存草稿", out.file(QStringLiteral("old"))); },
         QStringLiteral("草稿保存失败：第 2 帧无法读取或解码")},
    };
    for (const auto& b : broken) {
        for (const auto& how : saves) {
            SCOPED_TRACE(testing::Message() << b.name << " / " << how.name);
            ASSERT_TRUE(store().clearFrameStore());
            addFrames({100});
            b.addSecond(store());
            addFrames({400});
            ASSERT_EQ(store().count(), 3);
            prompts->shown.clear();
            how.start();
            EXPECT_EQ(prompts->texts(), QStringList{how.message});
            EXPECT_EQ(out.read(QStringLiteral("old")), QByteArray("old bytes"));
            EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{"old"});
            EXPECT_EQ(window->progressBar()->value(), 0);
        }
    }
}

TEST_F(SaveAnimation, MenuItemOpensTheDialog)
{
    QAction* item = window->menus().action(QStringLiteral("文件/保存动画"));
    ASSERT_TRUE(item);
    QString shown;
    bool modal = false;
    // The dialog runs its own loop: look at it from inside, then close it.
    QTimer::singleShot(0, [&] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            shown = open->windowTitle();
            modal = open->isModal() && qobject_cast<SaveAnimationDialog*>(open) != nullptr;
            open->close();
        }
    });
    item->trigger();
    EXPECT_EQ(shown, QStringLiteral("动画保存"));
    EXPECT_TRUE(modal);
}

TEST_F(SaveAnimation, SoundChoice)
{
    const QString filter = QStringLiteral("声音文件(*.wav)|*.wav");
    TempFolder temp;
    const QString recorded = temp.file(QStringLiteral("录制文件.wav"));

    // A new sound: the open dialog's choice, nothing when it is cancelled.
    dialogs->answers.push_back(QStringLiteral("/x/a.wav"));
    EXPECT_EQ(chooseSound(state->core, true, true, filter, temp.path()), QStringLiteral("/x/a.wav"));
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_FALSE(dialogs->requests[0].save);
    EXPECT_EQ(dialogs->requests[0].title, QStringLiteral("选择声音文件"));
    EXPECT_EQ(dialogs->requests[0].filter, filter);
    ASSERT_TRUE(temp.write(QStringLiteral("录制文件.wav"), "RIFF"));
    EXPECT_EQ(chooseSound(state->core, true, true, filter, temp.path()), QString());

    // Otherwise the recorded sound, when it was recorded and is there.
    EXPECT_EQ(chooseSound(state->core, false, true, filter, temp.path()), recorded);
    EXPECT_EQ(chooseSound(state->core, false, false, filter, temp.path()), QString());
    QFile::remove(recorded);
    EXPECT_EQ(chooseSound(state->core, false, true, filter, temp.path()), QString());
    EXPECT_EQ(dialogs->requests.size(), 2u);
}

} // namespace
