// SPDX-License-Identifier: GPL-3.0-or-later
// Handing frames to a running image editor, against a desktop of our own making: which
// process and window are chosen, what is pasted in which order, and when it stops.
#include "codec/picture.h"
#include "core/core_state.h"
#include "export/photoshop_transfer.h"
#include "platform/desktop_windows.h"
#include "platform/process_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// A window manager that activates what it is asked to (unless told to refuse) and an
// editor that, on Ctrl+V, takes what the clipboard holds.
class FakeDesktop final : public DesktopWindows {
public:
    struct Window {
        qint64 pid = 0;
        QStringList wmClass;
        bool shown = true;
        ScreenWindow owner = 0;
        QList<ScreenWindow> children;
    };
    std::map<ScreenWindow, Window> windows;
    QList<ScreenWindow> clients;
    ScreenWindow active = 0;
    std::set<ScreenWindow> refused; // activation requests that are ignored
    bool keysWork = true;
    std::function<void()> onPaste; // runs after each paste is taken
    // What each Ctrl+V met: the window in front and the clipboard's picture.
    struct Paste {
        ScreenWindow window;
        QByteArray picture;
    };
    std::vector<Paste> pastes;
    QList<ScreenWindow> activations;
    const QByteArray* clipboard = nullptr;
    quint64* fetches = nullptr;

    void addClient(ScreenWindow id, Window w)
    {
        windows[id] = w;
        clients.append(id);
    }

    bool available() const override { return true; }
    QList<ScreenWindow> clientWindows() override { return clients; }
    qint64 windowPid(ScreenWindow w) override { return windows.count(w) ? windows[w].pid : 0; }
    QStringList windowClass(ScreenWindow w) override { return windows.count(w) ? windows[w].wmClass : QStringList(); }
    QList<ScreenWindow> descendants(ScreenWindow w) override
    {
        return windows.count(w) ? windows[w].children : QList<ScreenWindow>();
    }
    ScreenWindow transientFor(ScreenWindow w) override { return windows.count(w) ? windows[w].owner : 0; }
    bool shown(ScreenWindow w) override { return windows.count(w) && windows[w].shown; }
    ScreenWindow activeWindow() override { return active; }
    void requestActivation(ScreenWindow w) override
    {
        activations.append(w);
        if (!refused.count(w))
            active = w;
    }
    bool typeCtrlV() override
    {
        if (!keysWork)
            return false;
        pastes.push_back({active, *clipboard});
        ++*fetches;
        if (onPaste)
            onPaste();
        return true;
    }
};

constexpr ScreenWindow kOwn = 0x100;

struct FakeTransferHost final : TransferHost {
    CoreState core_;
    FakeDesktop desktop_;
    QList<ProcessEntry> processes_;
    QByteArray clipboard;
    int clipboardWrites = 0;
    quint64 fetches = 0;
    std::vector<std::pair<qint64, qint64>> progress; // what 进度条1 was given

    FakeTransferHost()
    {
        setParts({&core_, &core_, nullptr, nullptr, nullptr, nullptr});
        desktop_.clipboard = &clipboard;
        desktop_.fetches = &fetches;
        desktop_.addClient(kOwn, {4242, {"tamberly", "tamberly"}, true, 0, {}});
        core_.jobs.setProgressSink([this](qint64 value, qint64 maximum) { progress.emplace_back(value, maximum); });
    }
    DesktopWindows& desktop() override { return desktop_; }
    QList<ProcessEntry> processes() override { return processes_; }
    ScreenWindow ownWindow() override { return kOwn; }
    void putOnClipboard(const QByteArray& picture) override
    {
        clipboard = picture;
        ++clipboardWrites;
    }
    std::optional<quint64> clipboardFetches() override { return fetches; }
    void stopRecording() override {}
};

QByteArray framePicture(int n)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(40 * n, 255 - 30 * n, 7 * n));
    return encodeBmp(image);
}

struct EditorTransfer : ::testing::Test {
    TempFolder folder;
    FakeTransferHost host;
    FakePrompts* prompts = nullptr;
    PhotoshopTransfer transfer{host};

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        host.core_.prompts = std::move(fake);
        ASSERT_TRUE(host.core_.frameStore.create(folder.path()));
        transfer.timings = {50, 50, 50};
    }
    void addFrames(int count)
    {
        for (int n = 1; n <= count; ++n)
            ASSERT_TRUE(host.core_.frameStore.addFrame(framePicture(n), 0, false, 100));
    }
    // An editor process running `exe` with one top-level window.
    void runEditor(qint64 pid, const QString& exe, ScreenWindow window, FakeDesktop::Window w = {})
    {
        host.processes_.append({pid, exe.left(15), QStringLiteral("/opt/editor/") + exe});
        w.pid = pid;
        host.desktop_.addClient(window, w);
    }
    QString lastMessage() const { return prompts->shown.empty() ? QString() : prompts->shown.back().text; }
    std::vector<ScreenWindow> pastedInto() const
    {
        std::vector<ScreenWindow> windows;
        for (const auto& paste : host.desktop_.pastes)
            windows.push_back(paste.window);
        return windows;
    }
};

TEST(EditorProcesses, ProgramNamesMatchAsTheEditorIsStarted)
{
    const struct {
        const char* comm;
        const char* argv0;
        const char* exe;
        bool runs;
    } cases[] = {
        {"Photoshop.exe", "/usr/bin/Photoshop.exe", "Photoshop.exe", true},
        {"photoshop.exe", "", "Photoshop.exe", true},                                          // case ignored
        {"wine-preloader", "C:\\Program Files\\Editor\\PHOTOSHOP.EXE", "Photoshop.exe", true}, // Windows path
        {"Photoshop", "", "Photoshop.exe", true},                                              // started without ".exe"
        {"ImageReady.exe", "", "ImageReady.exe", true},
        {"bash", "/bin/bash", "Photoshop.exe", false},
        {"Photoshop.exe.b", "./Photoshop.exe.bak", "Photoshop.exe", false},
        {"myPhotoshop.exe", "", "Photoshop.exe", false},
        {"exe", "", "Photoshop.exe", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comm) + " | " + c.argv0);
        EXPECT_EQ(processRuns({1, QString::fromUtf8(c.comm), QString::fromUtf8(c.argv0)}, QString::fromUtf8(c.exe)),
                  c.runs);
    }
}

TEST(EditorProcesses, ProcFolderIsReadInIdOrderWithTheFirstCommandWord)
{
    TempFolder proc;
    const auto process = [&](const QString& pid, const QByteArray& comm, const QByteArray& cmdline) {
        ASSERT_TRUE(QDir(proc.path()).mkpath(pid));
        ASSERT_TRUE(proc.write(pid + "/comm", comm));
        ASSERT_TRUE(proc.write(pid + "/cmdline", cmdline));
    };
    process("120", "Photoshop.exe\n", QByteArray("/tmp/x/Photoshop.exe\0--flag\0", 28));
    process("9", "bash\n", QByteArray("bash\0", 5));
    process("self", "bash\n", "bash");           // not a process id
    ASSERT_TRUE(QDir(proc.path()).mkpath("77")); // ended while listed: no comm
    const QList<ProcessEntry> all = listProcesses(proc.path());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].pid, 9);
    EXPECT_EQ(all[1].pid, 120);
    EXPECT_EQ(all[1].comm, "Photoshop.exe");
    EXPECT_EQ(all[1].argv0, "/tmp/x/Photoshop.exe");
    EXPECT_EQ(commandWord("no-nul-at-all"), "no-nul-at-all");
}

TEST(EditorProcesses, DocumentClassesAndWindowClassBytes)
{
    for (const char* name : {"PSDocC", "PowerSportChildWindow"})
        EXPECT_TRUE(isDocumentClass(QString::fromUtf8(name))) << name;
    for (const char* name : {"", "PSDoc", "PSDocCX", "psdocc", "Photoshop"})
        EXPECT_FALSE(isDocumentClass(QString::fromUtf8(name))) << name;

    EXPECT_EQ(parseWindowClass(QByteArray("psdocc\0PSDocC\0", 14)), QStringList({"psdocc", "PSDocC"}));
    EXPECT_EQ(parseWindowClass(QByteArray("only", 4)), QStringList({"only"}));
    EXPECT_EQ(parseWindowClass(QByteArray("a\0b\0c\0", 6)), QStringList({"a", "b"}));
    EXPECT_TRUE(parseWindowClass({}).isEmpty());
}

TEST_F(EditorTransfer, EveryFrameIsPastedIntoTheEditorInOrder)
{
    addFrames(5);
    runEditor(300, "Photoshop.exe", 0x300);
    prompts->textAnswers = {QStringLiteral("0")};
    transfer.transferToPhotoshop();
    ASSERT_TRUE(waitForJobs(host.core_.jobs));

    ASSERT_EQ(host.desktop_.pastes.size(), 5u);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(host.desktop_.pastes[n - 1].window, 0x300u) << n;
        EXPECT_EQ(host.desktop_.pastes[n - 1].picture, framePicture(n)) << n;
    }
    // Our window before each frame goes on the clipboard, the editor before each paste.
    QList<ScreenWindow> expected = {0x300};
    for (int n = 1; n <= 5; ++n)
        expected << kOwn << 0x300;
    EXPECT_EQ(host.desktop_.activations, expected);
    EXPECT_EQ(prompts->texts(), QStringList({kTransferSpeedPrompt})); // no message afterwards
    EXPECT_FALSE(host.core_.jobs.busy());
    EXPECT_FALSE(transfer.running());
}

TEST_F(EditorTransfer, ImageReadyIsChosenBeforePhotoshopAndDialogsLeadToTheirWindow)
{
    addFrames(2);
    runEditor(100, "Photoshop.exe", 0x100 + 0x10);
    runEditor(200, "ImageReady.exe", 0x200);
    // A dialog of ImageReady listed first: its owner is the window pasted into.
    host.desktop_.addClient(0x201, {200, {}, true, 0x200, {}});
    host.desktop_.clients.move(host.desktop_.clients.size() - 1, 1);
    const auto target = findEditor(host.processes_, host.desktop_);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pid, 200);
    EXPECT_EQ(target->window, 0x200u);

    prompts->textAnswers = {QStringLiteral("abc")}; // no number: no wait
    transfer.transferToPhotoshop();
    ASSERT_TRUE(waitForJobs(host.core_.jobs));
    EXPECT_EQ(pastedInto(), (std::vector<ScreenWindow>{0x200, 0x200}));
}

TEST_F(EditorTransfer, RefusalsLeaveTheClipboardUntouched)
{
    const struct {
        const char* name;
        int frames;
        bool editorRuns;
        bool editorWindowShown;
        std::optional<QString> speed;
        QString message;
    } cases[] = {
        {"no frames", 0, true, true, QStringLiteral("200"), kNoFramesToTransfer},
        {"no editor", 2, false, false, QStringLiteral("200"), kEditorNotRunning},
        {"no shown window", 2, true, false, QStringLiteral("200"), kNoEditorDocument},
        {"speed box cancelled", 2, true, true, std::nullopt, kTransferSpeedPrompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTransferHost fresh;
        auto fake = std::make_unique<FakePrompts>();
        FakePrompts* answers = fake.get();
        answers->textAnswers = {c.speed};
        fresh.core_.prompts = std::move(fake);
        TempFolder store;
        ASSERT_TRUE(fresh.core_.frameStore.create(store.path()));
        for (int n = 1; n <= c.frames; ++n)
            fresh.core_.frameStore.addFrame(framePicture(n), 0, false, 100);
        if (c.editorRuns) {
            fresh.processes_.append({300, "Photoshop.exe", "Photoshop.exe"});
            fresh.desktop_.addClient(0x300, {300, {}, c.editorWindowShown, 0, {}});
        }
        PhotoshopTransfer refused(fresh);
        refused.transferToPhotoshop();
        ASSERT_TRUE(waitForJobs(fresh.core_.jobs));
        ASSERT_FALSE(answers->shown.empty());
        EXPECT_EQ(answers->shown.back().text, c.message);
        EXPECT_TRUE(answers->shown.back().title.isEmpty());
        EXPECT_EQ(fresh.clipboardWrites, 0);
        EXPECT_TRUE(fresh.desktop_.pastes.empty());
    }
}

TEST_F(EditorTransfer, DocumentWindowsAreFoundByClassElseByTheShownWindow)
{
    runEditor(300, "Photoshop.exe", 0x300, {0, {"photoshop", "Photoshop"}, true, 0, {0x301, 0x302}});
    host.desktop_.windows[0x302] = {300, {"", "PSDocC"}, true, 0, {}};
    EXPECT_EQ(findDocumentWindow(host.desktop_, 300), DocumentWindow::ByClass);
    host.desktop_.windows[0x302].wmClass = {"edit", "Edit"};
    EXPECT_EQ(findDocumentWindow(host.desktop_, 300), DocumentWindow::TopLevel);
    host.desktop_.windows[0x300].shown = false;
    EXPECT_EQ(findDocumentWindow(host.desktop_, 300), DocumentWindow::None);
    EXPECT_EQ(findDocumentWindow(host.desktop_, 999), DocumentWindow::None);
}

TEST_F(EditorTransfer, StopsBeforeAPasteThatWouldGoToAnotherProgram)
{
    addFrames(4);
    runEditor(300, "Photoshop.exe", 0x300);
    host.desktop_.addClient(0x400, {400, {"other", "Other"}, true, 0, {}});
    prompts->textAnswers = {QStringLiteral("0")};
    // After the first paste another program takes the front and keeps it.
    host.desktop_.onPaste = [&] {
        host.desktop_.active = 0x400;
        host.desktop_.refused = {0x300, kOwn};
    };
    transfer.transferToPhotoshop();
    ASSERT_TRUE(waitForJobs(host.core_.jobs));
    EXPECT_EQ(pastedInto(), (std::vector<ScreenWindow>{0x300}));
    EXPECT_EQ(lastMessage(), kEditorLostFocus.arg(2));
    EXPECT_FALSE(host.core_.jobs.busy());
}

TEST_F(EditorTransfer, TheMenuItemStopsARunningTransferAndTheNextOneStartsAfresh)
{
    addFrames(5);
    runEditor(300, "Photoshop.exe", 0x300);
    prompts->textAnswers = {QStringLiteral("0"), QStringLiteral("0")};
    host.desktop_.onPaste = [&] {
        if (host.desktop_.pastes.size() == 2)
            transfer.transferToPhotoshop(); // chosen again while it runs
    };
    transfer.transferToPhotoshop();
    ASSERT_TRUE(waitForJobs(host.core_.jobs));
    EXPECT_EQ(host.desktop_.pastes.size(), 2u);
    EXPECT_EQ(prompts->texts(), QStringList({kTransferSpeedPrompt})); // stopping shows nothing
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back().first, 0); // an empty bar afterwards
    EXPECT_GT(host.progress.back().second, 0);

    host.desktop_.onPaste = {};
    transfer.transferToPhotoshop();
    ASSERT_TRUE(waitForJobs(host.core_.jobs));
    EXPECT_EQ(host.desktop_.pastes.size(), 7u);
}

TEST_F(EditorTransfer, APasteKeyThatCannotBeTypedStopsWithAMessage)
{
    addFrames(2);
    runEditor(300, "Photoshop.exe", 0x300);
    host.desktop_.keysWork = false;
    prompts->textAnswers = {QStringLiteral("0")};
    transfer.transferToPhotoshop();
    ASSERT_TRUE(waitForJobs(host.core_.jobs));
    EXPECT_EQ(lastMessage(), kPasteKeyFailed);
    EXPECT_EQ(host.clipboardWrites, 1);
}

// A frame whose picture cannot be read or decoded stops the transfer before its paste,
// with one message naming it: the frame before it is never pasted again in its place.
TEST_F(EditorTransfer, ABrokenFrameStopsTheTransferNamingIt)
{
    QImage second(8, 6, QImage::Format_RGB32);
    second.fill(qRgb(1, 2, 3));
    const QByteArray png = encodePng(second);
    const struct {
        const char* name;
        std::function<void(FrameStore&)> addSecond;
    } cases[] = {
        {"a picture cut short",
         [&png](FrameStore& store) { ASSERT_TRUE(store.addFrame(png.left(png.size() - 20), 0, false, 100)); }},
        {"bytes past the store file's end",
         [](FrameStore& store) {
             ASSERT_TRUE(store.addFrame(framePicture(2), 0, false, 100));
             store.changeFrame(2).offset = qint64(1) << 40;
         }},
    };
    runEditor(300, "Photoshop.exe", 0x300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameStore& store = host.core_.frameStore;
        store.clearFrameStore();
        ASSERT_TRUE(store.addFrame(framePicture(1), 0, false, 100));
        c.addSecond(store);
        ASSERT_TRUE(store.addFrame(framePicture(3), 0, false, 100));
        host.desktop_.pastes.clear();
        prompts->shown.clear();
        prompts->textAnswers = {QStringLiteral("0")};
        transfer.transferToPhotoshop();
        ASSERT_TRUE(waitForJobs(host.core_.jobs));
        ASSERT_EQ(host.desktop_.pastes.size(), 1u);
        EXPECT_EQ(host.desktop_.pastes[0].picture, framePicture(1));
        EXPECT_EQ(prompts->texts(), QStringList({kTransferSpeedPrompt, kFrameUnreadable.arg(2)}));
        EXPECT_EQ(kFrameUnreadable.arg(2), QStringLiteral("第2帧无法读取或解码，转移已停止。"));
        EXPECT_FALSE(transfer.running());
    }
}

// 进度条1 counts the frames pasted from the first one, and is empty once they all are.
TEST_F(EditorTransfer, ProgressCountsThePastes)
{
    addFrames(5);
    runEditor(300, "Photoshop.exe", 0x300);
    prompts->textAnswers = {QStringLiteral("40")};
    transfer.transferToPhotoshop();
    EXPECT_TRUE(host.core_.jobs.busy());
    ASSERT_TRUE(waitForJobs(host.core_.jobs));
    EXPECT_EQ(host.desktop_.pastes.size(), 5u);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), std::make_pair(qint64(0), qint64(5)));
    EXPECT_TRUE(std::any_of(host.progress.begin(), host.progress.end(),
                            [](const auto& p) { return p.second == 5 && p.first > 0 && p.first < 5; }));
    EXPECT_EQ(host.progress.back().first, 0);
}

} // namespace
