// SPDX-License-Identifier: GPL-3.0-or-later
// 工具/一键转移至PS on a real X desktop: stand-in editors, started through links named
// like the real ones, record what is pasted into them.
#include "app/app_state.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "export/photoshop_transfer.h"
#include "platform/desktop_windows.h"
#include "platform/process_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <list>

namespace {

// One stand-in editor: its process, its window and the folder its pastes go to.
struct StandIn {
    QProcess process;
    TempFolder pastes;
    ScreenWindow window = 0;

    int pasteCount() const { return int(QDir(pastes.path()).entryList({"paste-*.png"}, QDir::Files).size()); }
    QImage paste(int n) const { return QImage(pastes.file(QStringLiteral("paste-%1.png").arg(n))); }
};

// A picture each frame of which differs from the others in colour and in a few pixels.
QByteArray framePicture(int n)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(30 * n, 200 - 25 * n, 90 + 10 * n));
    for (int i = 0; i < 10; ++i)
        image.setPixel((7 * i * n) % 64, (5 * i + n) % 48, qRgb(255, 255 - i, i * n));
    return encodeBmp(image);
}

struct EditorTransferX11 : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    TempFolder links;
    FakePrompts* prompts = nullptr;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<DesktopWindows> desktop = createDesktopWindows();
    std::list<StandIn> standIns;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !desktop->available())
            GTEST_SKIP() << "needs an X server";
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        state->core.prompts = std::move(fake);
        window = std::make_unique<MainWindow>(*state, folder.path());
        ASSERT_TRUE(window->ready());
        window->move(700, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        for (StandIn& s : standIns) {
            s.process.kill();
            s.process.waitForFinished(5000);
        }
        window.reset();
    }

    // Starts the stand-in as `exeName`; waits for its window unless it has none.
    StandIn& start(const QString& exeName, const QStringList& options = {})
    {
        const QString link = links.file(exeName);
        EXPECT_TRUE(QFile::link(QStringLiteral(TAMBERLY_PASTE_TARGET), link));
        StandIn& s = standIns.emplace_back();
        s.process.setProcessChannelMode(QProcess::ForwardedChannels);
        s.process.start(link, QStringList{s.pastes.path()} + options);
        EXPECT_TRUE(s.process.waitForStarted());
        if (!options.contains(QStringLiteral("--no-window"))) {
            const qint64 pid = s.process.processId();
            EXPECT_TRUE(waitUntil([&] {
                for (ScreenWindow w : desktop->clientWindows())
                    if (desktop->windowPid(w) == pid && desktop->shown(w))
                        s.window = w;
                return s.window != 0;
            }));
        } else {
            QTest::qWait(300);
        }
        return s;
    }
    void addFrames(int count)
    {
        for (int n = 1; n <= count; ++n)
            ASSERT_TRUE(state->core.frameStore.addFrame(framePicture(n), 0, false, 100));
    }
    void transfer()
    {
        QAction* item = window->menus().action(QStringLiteral("工具/一键转移至PS   Ctrl+P"));
        ASSERT_TRUE(item && item->isEnabled());
        item->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitForJobs(state->core.jobs));
    }
    // Every paste arrived, each the picture of its frame, pixel for pixel.
    void expectPastes(const StandIn& s, int count)
    {
        ASSERT_TRUE(waitUntil([&] { return s.pasteCount() >= count; }, 10000)) << s.pasteCount();
        QTest::qWait(300);
        EXPECT_EQ(s.pasteCount(), count);
        for (int n = 1; n <= count; ++n) {
            const QImage pasted = s.paste(n).convertToFormat(QImage::Format_RGB32);
            const QImage frame =
                decodePicture(framePicture(n)).value_or(QImage()).convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(pasted, frame) << "paste " << n;
        }
    }
    QString lastMessage() const { return prompts->shown.empty() ? QString() : prompts->shown.back().text; }
};

TEST_F(EditorTransferX11, TheEditorReceivesEveryFrameInOrder)
{
    StandIn& editor = start(kPhotoshopExe, {"--class", "PSDocC"});
    // Its document window shows by its class.
    const auto target = findEditor(listProcesses(), *desktop);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, editor.process.processId());
    EXPECT_EQ(target->window, editor.window);
    EXPECT_TRUE(waitUntil([&] { return findDocumentWindow(*desktop, target->pid) == DocumentWindow::ByClass; }, 5000));

    addFrames(4);
    prompts->textAnswers = {QStringLiteral("0")};
    transfer();
    expectPastes(editor, 4);
    EXPECT_EQ(prompts->texts(), QStringList({kTransferSpeedPrompt}));
}

TEST_F(EditorTransferX11, ImageReadyWinsWhenBothRun)
{
    StandIn& photoshop = start(kPhotoshopExe);
    StandIn& imageReady = start(kImageReadyExe);
    EXPECT_EQ(findDocumentWindow(*desktop, imageReady.process.processId()), DocumentWindow::TopLevel);
    addFrames(2);
    prompts->textAnswers = {QStringLiteral("0")};
    transfer();
    expectPastes(imageReady, 2);
    EXPECT_EQ(photoshop.pasteCount(), 0);
}

TEST_F(EditorTransferX11, WithoutAnEditorWindowTheClipboardIsUntouched)
{
    addFrames(2);
    for (bool editorWithoutWindow : {false, true}) {
        SCOPED_TRACE(editorWithoutWindow ? "editor without a window" : "no editor");
        if (editorWithoutWindow)
            start(kPhotoshopExe, {"--no-window"});
        QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
        prompts->shown.clear();
        prompts->textAnswers = {QStringLiteral("0")};
        transfer();
        EXPECT_EQ(prompts->texts(), QStringList({kEditorNotRunning}));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasImage());
    }
}

TEST_F(EditorTransferX11, AnotherWindowTakingTheFrontStopsTheTransfer)
{
    StandIn& editor = start(kPhotoshopExe);
    StandIn& other = start(QStringLiteral("other-program"));
    addFrames(4);
    // Once frame 2 is on the clipboard and the editor in front, the other program takes
    // the front while the transfer waits before its paste.
    const QImage second = decodePicture(framePicture(2)).value_or(QImage()).convertToFormat(QImage::Format_RGB32);
    bool stolen = false;
    QTimer thief;
    QObject::connect(&thief, &QTimer::timeout, [&] {
        if (stolen || editor.pasteCount() < 1 || desktop->activeWindow() != editor.window)
            return;
        if (QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32) != second)
            return;
        desktop->requestActivation(other.window);
        stolen = true;
    });
    thief.start(20);
    prompts->textAnswers = {QStringLiteral("1500")};
    transfer();
    thief.stop();
    EXPECT_TRUE(stolen);
    EXPECT_EQ(lastMessage(), kEditorLostFocus.arg(2));
    expectPastes(editor, 1);
    EXPECT_EQ(other.pasteCount(), 0);
    EXPECT_FALSE(state->core.jobs.busy());
}

} // namespace
