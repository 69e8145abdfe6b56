// SPDX-License-Identifier: GPL-3.0-or-later
// The update check and the downloads against a server on 127.0.0.1.
#include "support/wait.h"
#include "support/zip_builder.h"
#include "update/update_check.h"
#include "update/update_files.h"
#include "update/update_window.h"
#include "update/updater.h"
#include "update_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QByteArray kOldProgram = "old program";
// A new program that runs: asked with the check argument it answers with its version.
const QByteArray kNewProgram =
    "#!/bin/sh\nif [ \"$1\" = --version-check ]; then echo 'Tamberly 4.0'; exit 0; fi\necho new\n";

// One program folder with its old program, a server and a check with short time-outs.
struct UpdateRun : UpdateFixture {
    UpdateOptions options;
    std::unique_ptr<UpdateCheck> check;

    UpdateRun()
    {
        EXPECT_TRUE(server.listening());
        EXPECT_TRUE(folder.write(QStringLiteral("tamberly"), kOldProgram));
        options.listTimeoutMs = 5000;
        options.transferTimeoutMs = 5000;
    }

    // Runs the check; true when the list was answered (or could not be fetched).
    bool runCheck()
    {
        check = std::make_unique<UpdateCheck>(host, options);
        QSignalSpy handled(check.get(), &UpdateCheck::listHandled);
        check->checkForUpdate();
        return handled.wait(5000) || !handled.isEmpty();
    }
    bool offered() const { return check && check->window() != nullptr; }
    // Waits until the downloads stopped, one way or the other.
    bool settled()
    {
        return waitUntil(
            [&] {
                const Updater* u = check->updater();
                return u && (u->state() == Updater::State::Failed || u->state() == Updater::State::Done);
            },
            10000);
    }
    void pressUpdate() { check->window()->updateButton()->click(); }
};

struct UpdateCheckTest : ::testing::Test, UpdateRun {};

TEST_F(UpdateCheckTest, TheFirstRunOnlyRecordsTheVersion)
{
    host.settings().write(kSectionVersion, kKeyUpdateAddress, server.address());
    host.settings().write(kSectionVersion, kKeyUpdateKeys, signer.publicKeyHex());
    server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
    check = std::make_unique<UpdateCheck>(host, options);
    check->checkForUpdate();
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
    QTest::qWait(300);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(offered());

    // The next start checks against "3.0.0.0".
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(server.requests, QStringList{kListPath});
    EXPECT_TRUE(offered());
}

TEST_F(UpdateCheckTest, NothingHappensWhenNothingIsOffered)
{
    const struct {
        const char* name;
        std::function<void(UpdateRun&)> setUp;
        bool asks; // the list is requested
    } cases[] = {
        {"the recorded version",
         [](UpdateRun& f) {
             f.server.serve(kListPath, versionList(QStringLiteral("3.0.0.0"), QStringLiteral("prog")));
         },
         true},
        {"no version field",
         [](UpdateRun& f) {
             f.server.serve(kListPath, toGbk(QStringLiteral("[版本号]\r\n[更新软件]\r\nprog\r\n[结束]\r\n")));
         },
         true},
        {"no file", [](UpdateRun& f) { f.server.serve(kListPath, versionList(QStringLiteral("4.0"), QString())); },
         true},
        {"no list (404)", [](UpdateRun&) {}, true},
        {"HTTP 500",
         [](UpdateRun& f) {
             f.server.serve(kListPath, {500, versionList(QStringLiteral("4.0"), QStringLiteral("prog"))});
         },
         true},
        {"time-out",
         [](UpdateRun& f) {
             f.options.listTimeoutMs = 300;
             f.server.serve(kListPath, {200, {}, true});
         },
         true},
        {"a list too long",
         [](UpdateRun& f) {
             f.server.serve(kListPath,
                            versionList(QStringLiteral("4.0"), QStringLiteral("prog"), QString(70000, u'x')));
         },
         true},
        {"no server address",
         [](UpdateRun& f) {
             f.server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
             f.host.settings().write(kSectionVersion, kKeyUpdateAddress, QString());
         },
         false},
        {"an address of another kind",
         [](UpdateRun& f) {
             f.server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
             f.host.settings().write(kSectionVersion, kKeyUpdateAddress, QStringLiteral("file:///etc"));
         },
         false},
        {"no public key",
         [](UpdateRun& f) {
             f.server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
             f.host.settings().write(kSectionVersion, kKeyUpdateKeys, QStringLiteral("not a key"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun t;
        t.configure();
        c.setUp(t);
        if (c.asks) {
            ASSERT_TRUE(t.runCheck());
            EXPECT_EQ(t.server.requests, QStringList{kListPath});
        } else {
            t.check = std::make_unique<UpdateCheck>(t.host, t.options);
            t.check->checkForUpdate();
            QTest::qWait(200);
            EXPECT_TRUE(t.server.requests.isEmpty());
        }
        EXPECT_FALSE(t.offered());
        EXPECT_EQ(t.recorded(), QStringLiteral("3.0.0.0"));
        EXPECT_EQ(t.host.ended, 0);
    }
}

TEST_F(UpdateCheckTest, AnOfferOpensTheWindowWithPlainNotes)
{
    configure();
    server.serve(kListPath, versionList(QStringLiteral("2.0"), QStringLiteral("prog\r\nend"),
                                        QStringLiteral("<b>粗</b>\r\n第二行")));
    ASSERT_TRUE(runCheck());
    UpdateWindow* window = check->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tamberly——自动更新"));
    EXPECT_EQ(window->size(), QSize(363, 230));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("标签_版本"))->text(), QStringLiteral("2.0"));
    EXPECT_EQ(window->findChild<QTextEdit*>(QStringLiteral("超级编辑框1"))->toPlainText(),
              QStringLiteral("<b>粗</b>\n第二行"));
    EXPECT_TRUE(window->updateButton()->isEnabled());
    EXPECT_FALSE(window->progressBar()->isVisible());
    // Nothing is fetched before 更新.
    QTest::qWait(100);
    EXPECT_EQ(server.requests, QStringList{kListPath});

    // 暂不更新 on an update that is not forced: the window goes, the program stays.
    window->laterButton()->click();
    EXPECT_TRUE(waitUntil([&] { return check->window() == nullptr; }));
    EXPECT_EQ(host.ended, 0);
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
}

TEST_F(UpdateCheckTest, AForcedUpdateDeclinedEndsTheProgramAndKeepsTheVersion)
{
    configure();
    server.serve(kListPath,
                 versionList(QStringLiteral("4.0"), QStringLiteral("prog\r\nend"), {}, QStringLiteral("真")));
    server.serve(QStringLiteral("/rjgxwjj/prog"), {200, {}, true}); // the download hangs
    ASSERT_TRUE(runCheck());
    UpdateWindow* window = check->window();
    ASSERT_NE(window, nullptr);
    // A forced update starts at once.
    EXPECT_FALSE(window->updateButton()->isEnabled());
    EXPECT_TRUE(window->laterButton()->isEnabled());
    EXPECT_TRUE(window->progressBar()->isVisible());
    EXPECT_EQ(window->progressTimer()->interval(), 1000);
    EXPECT_TRUE(window->progressTimer()->isActive());
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 2; }));
    // No size is known yet: the bar stays at 0.
    window->showProgress();
    EXPECT_EQ(window->progressBar()->value(), 0);

    window->laterButton()->click();
    EXPECT_TRUE(waitUntil([&] { return host.ended == 1; }));
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
    EXPECT_EQ(folder.read(QStringLiteral("tamberly")), kOldProgram);
    check.reset(); // the transfer is cancelled and its .tmp removed
    EXPECT_EQ(files(), QStringList{QStringLiteral("tamberly")});
}

TEST_F(UpdateCheckTest, FilesArriveOneAfterAnotherAndTheLastReplacesTheProgram)
{
    configure();
    server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("a.dll\r\nprog\r\nthird")));
    serveSigned(QStringLiteral("a.dll"), "library");
    serveSigned(QStringLiteral("prog"), kNewProgram);
    serveSigned(QStringLiteral("third"), "never");
    ASSERT_TRUE(folder.write(QStringLiteral("a.dll"), "older library"));
    ASSERT_TRUE(runCheck());
    pressUpdate();
    ASSERT_TRUE(settled());
    ASSERT_EQ(check->updater()->state(), Updater::State::Done) << check->updater()->failure().toStdString();
    EXPECT_EQ(server.requests,
              (QStringList{kListPath, QStringLiteral("/rjgxwjj/a.dll"), QStringLiteral("/rjgxwjj/a.dll.sig"),
                           QStringLiteral("/rjgxwjj/prog"), QStringLiteral("/rjgxwjj/prog.sig")}));
    EXPECT_EQ(folder.read(QStringLiteral("a.dll")), "library");
    EXPECT_EQ(folder.read(QStringLiteral("tamberly")), kNewProgram);
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("tamberly"))).isExecutable());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("a.dll"), QStringLiteral("tamberly")})); // no .tmp, no "prog"
    EXPECT_EQ(recorded(), QStringLiteral("4.0"));
    EXPECT_EQ(host.started, QStringList{host.programPath()});
    EXPECT_EQ(host.versionAtStart, QStringLiteral("4.0"));
    EXPECT_TRUE(host.shown.shown.empty());
    EXPECT_EQ(host.ended, 1);
    EXPECT_TRUE(waitUntil([&] { return check->window() == nullptr; }));
    EXPECT_EQ(check->updater()->progressPercent(), 100);
}

TEST_F(UpdateCheckTest, ANewProgramThatDoesNotStartIsTakenBackAndTheUserTold)
{
    configure();
    server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
    serveSigned(QStringLiteral("prog"), kNewProgram);
    host.startSucceeds = false;
    ASSERT_TRUE(runCheck());
    pressUpdate();
    ASSERT_TRUE(settled());
    EXPECT_EQ(check->updater()->state(), Updater::State::Failed);
    EXPECT_EQ(host.started, QStringList{host.programPath()});
    EXPECT_EQ(host.versionAtStart, QStringLiteral("4.0")) << "the new program reads its version as it starts";
    // The old program is back in its place, runnable, and the version it records stays.
    EXPECT_EQ(folder.read(QStringLiteral("tamberly")), kOldProgram);
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("tamberly"))).isExecutable());
    EXPECT_EQ(files(), QStringList{QStringLiteral("tamberly")});
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
    EXPECT_EQ(host.shown.texts(), QStringList{QStringLiteral("新版本的程序无法启动，已换回原来的程序。")});
    // This program goes on, its update window open as after a failed transfer.
    EXPECT_EQ(host.ended, 0);
    EXPECT_NE(check->window(), nullptr);
}

TEST_F(UpdateCheckTest, NotNowDuringATransferStopsItAndReplacesNothing)
{
    configure();
    server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("a.dll\r\nprog\r\nend")));
    serveSigned(QStringLiteral("a.dll"), "library");
    serveSigned(QStringLiteral("prog"), kNewProgram);
    // The program's answer is slow to come: 暂不更新 is pressed while it is on its way.
    server.serve(QStringLiteral("/rjgxwjj/prog"), {200, kNewProgram, false, 1500});
    ASSERT_TRUE(runCheck());
    pressUpdate();
    ASSERT_TRUE(waitUntil([&] { return server.requests.contains(QStringLiteral("/rjgxwjj/prog")); }));
    check->window()->laterButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(check->updater()->state(), Updater::State::Failed);
    EXPECT_TRUE(waitUntil([&] { return check->window() == nullptr; }));
    EXPECT_FALSE(server.requests.contains(QStringLiteral("/rjgxwjj/prog.sig")));
    EXPECT_EQ(folder.read(QStringLiteral("tamberly")), kOldProgram);
    // The file installed before 暂不更新 stays; the one on its way is gone.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("a.dll"), QStringLiteral("tamberly")}));
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_EQ(host.ended, 0);
    EXPECT_TRUE(host.shown.shown.empty());
}

TEST_F(UpdateCheckTest, ANewProgramThatDoesNotRunReplacesNothing)
{
    const struct {
        const char* name;
        QByteArray program;
        QString message;
        int timeoutMs = 10000;
    } cases[] = {
        {"a needed part missing (exit 127)", "#!/bin/sh\nno-such-command-of-tamberly --version\n",
         QStringLiteral("新版本的程序无法运行（退出码 127），没有更新，原来的程序照常使用。")},
        {"a script that exits 3", "#!/bin/sh\necho 'Tamberly 4.0'\nexit 3\n",
         QStringLiteral("新版本的程序无法运行（退出码 3），没有更新，原来的程序照常使用。")},
        {"no answer", "#!/bin/sh\nexit 0\n",
         QStringLiteral("新版本的程序无法运行（没有答出版本），没有更新，原来的程序照常使用。")},
        {"another program's answer", "#!/bin/sh\necho 4.0\n",
         QStringLiteral("新版本的程序无法运行（没有答出版本），没有更新，原来的程序照常使用。")},
        {"a crash", "#!/bin/sh\nkill -SEGV $$\n",
         QStringLiteral("新版本的程序无法运行（异常退出），没有更新，原来的程序照常使用。")},
        {"no answer in time", "#!/bin/sh\nexec sleep 60\n",
         QStringLiteral("新版本的程序无法运行（0.3 秒内没有应答），没有更新，原来的程序照常使用。"), 300},
        {"an interpreter that is not there", "#!/no/such/interpreter\n",
         QStringLiteral("新版本的程序无法运行（无法执行），没有更新，原来的程序照常使用。")},
        {"not a program at all",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01",
                    7)
             + QByteArray(57, '\0'),
         QStringLiteral("新版本的程序无法运行（无法执行），没有更新，原来的程序照常使用。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun t;
        t.options.startCheckTimeoutMs = c.timeoutMs;
        t.configure();
        t.server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
        t.serveSigned(QStringLiteral("prog"), c.program);
        ASSERT_TRUE(t.runCheck());
        t.pressUpdate();
        ASSERT_TRUE(t.settled());
        EXPECT_EQ(t.check->updater()->state(), Updater::State::Failed);
        EXPECT_EQ(t.folder.read(QStringLiteral("tamberly")), kOldProgram);
        EXPECT_EQ(t.files(), QStringList{QStringLiteral("tamberly")});
        EXPECT_EQ(t.recorded(), QStringLiteral("3.0.0.0"));
        EXPECT_TRUE(t.host.started.isEmpty());
        EXPECT_EQ(t.host.ended, 0);
        // One message, and the window stays as after a failed transfer.
        EXPECT_EQ(t.host.shown.texts(), QStringList{c.message});
        EXPECT_NE(t.check->window(), nullptr);
    }
}

TEST_F(UpdateCheckTest, HeldFramesAreNotLostWithoutTheUsersYes)
{
    const QString question =
        QStringLiteral("新版本已下载好。更新要关闭本程序并启动新版本，现有的 3 帧不会保留。\n现在关闭程序并更新吗？");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        UpdateRun t;
        t.configure();
        t.host.frames = 3;
        t.host.shown.yesNoAnswers = {yes};
        t.server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("prog")));
        t.serveSigned(QStringLiteral("prog"), kNewProgram);
        ASSERT_TRUE(t.runCheck());
        t.pressUpdate();
        ASSERT_TRUE(t.settled());
        EXPECT_EQ(t.host.shown.texts(), QStringList{question});
        EXPECT_EQ(t.check->updater()->state(), yes ? Updater::State::Done : Updater::State::Failed);
        EXPECT_EQ(t.folder.read(QStringLiteral("tamberly")), yes ? kNewProgram : kOldProgram);
        EXPECT_EQ(t.files(), QStringList{QStringLiteral("tamberly")});
        EXPECT_EQ(t.recorded(), yes ? QStringLiteral("4.0") : QStringLiteral("3.0.0.0"));
        EXPECT_EQ(t.host.started.size(), yes ? 1 : 0);
        EXPECT_EQ(t.host.ended, yes ? 1 : 0);
    }
}

TEST_F(UpdateCheckTest, AFileThatFailsItsCheckStopsTheUpdateAndLeavesNothing)
{
    const TestSigner stranger(99);
    const struct {
        const char* name;
        QString files;
        std::function<void(UpdateRun&)> serve;
        QStringList requested; // after the list
        QStringList left;      // files of the program folder afterwards
        int percent;           // the progress shown at the end: an error page does not count
    } cases[] = {
        {"tampered file",
         QStringLiteral("prog"),
         [](UpdateRun& t) {
             t.server.serve(QStringLiteral("/rjgxwjj/prog"), kNewProgram + "x");
             t.server.serve(QStringLiteral("/rjgxwjj/prog.sig"), t.signer.sign(kNewProgram));
         },
         {QStringLiteral("/rjgxwjj/prog"), QStringLiteral("/rjgxwjj/prog.sig")},
         {QStringLiteral("tamberly")},
         100},
        {"signed by another key",
         QStringLiteral("prog"),
         [&stranger](UpdateRun& t) {
             t.server.serve(QStringLiteral("/rjgxwjj/prog"), kNewProgram);
             t.server.serve(QStringLiteral("/rjgxwjj/prog.sig"), stranger.sign(kNewProgram));
         },
         {QStringLiteral("/rjgxwjj/prog"), QStringLiteral("/rjgxwjj/prog.sig")},
         {QStringLiteral("tamberly")},
         100},
        {"no signature",
         QStringLiteral("prog"),
         [](UpdateRun& t) { t.server.serve(QStringLiteral("/rjgxwjj/prog"), kNewProgram); },
         {QStringLiteral("/rjgxwjj/prog"), QStringLiteral("/rjgxwjj/prog.sig")},
         {QStringLiteral("tamberly")},
         100},
        {"file missing",
         QStringLiteral("prog"),
         [](UpdateRun&) {},
         {QStringLiteral("/rjgxwjj/prog")},
         {QStringLiteral("tamberly")},
         0},
        {"file too large",
         QStringLiteral("prog"),
         [](UpdateRun& t) {
             t.options.maxFileBytes = 8;
             t.serveSigned(QStringLiteral("prog"), kNewProgram);
         },
         {QStringLiteral("/rjgxwjj/prog")},
         {QStringLiteral("tamberly")},
         100},
        {"second file tampered",
         QStringLiteral("a.dll\r\nprog\r\nend"),
         [](UpdateRun& t) {
             t.serveSigned(QStringLiteral("a.dll"), "library");
             t.server.serve(QStringLiteral("/rjgxwjj/prog"), kNewProgram);
             t.server.serve(QStringLiteral("/rjgxwjj/prog.sig"), QByteArray(64, '\0'));
         },
         {QStringLiteral("/rjgxwjj/a.dll"), QStringLiteral("/rjgxwjj/a.dll.sig"), QStringLiteral("/rjgxwjj/prog"),
          QStringLiteral("/rjgxwjj/prog.sig")},
         {QStringLiteral("a.dll"), QStringLiteral("tamberly")},
         100},
        {"name with a folder", QStringLiteral("../evil"), [](UpdateRun&) {}, {}, {QStringLiteral("tamberly")}, 0},
        {"name in a sub-folder", QStringLiteral("sub/evil"), [](UpdateRun&) {}, {}, {QStringLiteral("tamberly")}, 0},
        {"backslash", QStringLiteral("..\\evil"), [](UpdateRun&) {}, {}, {QStringLiteral("tamberly")}, 0},
        {"leading dash", QStringLiteral("-rf"), [](UpdateRun&) {}, {}, {QStringLiteral("tamberly")}, 0},
        {"drive part",
         QStringLiteral("C:evil\r\ntamberly"),
         [](UpdateRun& t) { t.serveSigned(QStringLiteral("C:evil"), kNewProgram); },
         {},
         {QStringLiteral("tamberly")},
         0},
        {"ampersand",
         QStringLiteral("a&b.dll\r\nprog"),
         [](UpdateRun& t) { t.serveSigned(QStringLiteral("a&b.dll"), "library"); },
         {},
         {QStringLiteral("tamberly")},
         0},
        {"pipe", QStringLiteral("a|b\r\nprog"), [](UpdateRun&) {}, {}, {QStringLiteral("tamberly")}, 0},
        {"special name after a good file",
         QStringLiteral("ok.dll\r\nx\"y.dll\r\nprog\r\nend"),
         [](UpdateRun& t) {
             t.serveSigned(QStringLiteral("ok.dll"), "library");
             t.serveSigned(QStringLiteral("x\"y.dll"), "library");
             t.serveSigned(QStringLiteral("prog"), kNewProgram);
         },
         {QStringLiteral("/rjgxwjj/ok.dll"), QStringLiteral("/rjgxwjj/ok.dll.sig")},
         {QStringLiteral("ok.dll"), QStringLiteral("tamberly")},
         0},
        {"empty name",
         QStringLiteral("\r\nprog"),
         [](UpdateRun& t) { t.serveSigned(QStringLiteral("prog"), kNewProgram); },
         {},
         {QStringLiteral("tamberly")},
         0},
        {"a ZIP that leaves the folder",
         QStringLiteral("pkg.zip\r\nprog\r\nend"),
         [](UpdateRun& t) {
             t.serveSigned(QStringLiteral("pkg.zip"),
                           buildZip({{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("../x"), "evil"}}));
             t.serveSigned(QStringLiteral("prog"), kNewProgram);
         },
         {QStringLiteral("/rjgxwjj/pkg.zip"), QStringLiteral("/rjgxwjj/pkg.zip.sig")},
         {QStringLiteral("tamberly")},
         100},
        {"a ZIP holding a link",
         QStringLiteral("pkg.zip\r\nprog\r\nend"),
         [](UpdateRun& t) {
             t.serveSigned(QStringLiteral("pkg.zip"), buildZip({{QStringLiteral("ok.txt"), "ok"},
                                                                {QStringLiteral("l"), "/etc/passwd", ZipItem::Link}}));
             t.serveSigned(QStringLiteral("prog"), kNewProgram);
         },
         {QStringLiteral("/rjgxwjj/pkg.zip"), QStringLiteral("/rjgxwjj/pkg.zip.sig")},
         {QStringLiteral("tamberly")},
         100},
        {"a last ZIP without the program",
         QStringLiteral("pkg.zip"),
         [](UpdateRun& t) {
             t.serveSigned(QStringLiteral("pkg.zip"), buildZip({{QStringLiteral("other"), "x"}}));
         },
         {QStringLiteral("/rjgxwjj/pkg.zip"), QStringLiteral("/rjgxwjj/pkg.zip.sig")},
         {QStringLiteral("tamberly")},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun t;
        t.configure();
        t.server.serve(kListPath, versionList(QStringLiteral("4.0"), c.files, {}, QStringLiteral("假")));
        c.serve(t);
        ASSERT_TRUE(t.runCheck());
        ASSERT_TRUE(t.offered());
        t.pressUpdate();
        ASSERT_TRUE(t.settled());
        EXPECT_EQ(t.check->updater()->state(), Updater::State::Failed);
        EXPECT_EQ(t.server.requests.mid(1), c.requested);
        EXPECT_EQ(t.folder.read(QStringLiteral("tamberly")), kOldProgram);
        EXPECT_EQ(t.files(), c.left);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(t.folder.path()).absolutePath() + QStringLiteral("/evil")));
        EXPECT_EQ(t.recorded(), QStringLiteral("3.0.0.0"));
        EXPECT_TRUE(t.host.started.isEmpty());
        EXPECT_EQ(t.host.ended, 0);
        EXPECT_EQ(t.check->updater()->progressPercent(), c.percent);
        // The window stays as it was until 暂不更新.
        EXPECT_NE(t.check->window(), nullptr);
    }
}

TEST_F(UpdateCheckTest, ZipPackagesAreExtractedAndKept)
{
    configure();
    server.serve(kListPath, versionList(QStringLiteral("4.0"), QStringLiteral("pkg.zip\r\nnew.zip\r\nend")));
    serveSigned(QStringLiteral("pkg.zip"), buildZip({{QStringLiteral("doc/readme.txt"), "read me"}}));
    // The last file is a package too: the entry bearing the program's name replaces it.
    serveSigned(QStringLiteral("new.zip"),
                buildZip({{QStringLiteral("tamberly"), kNewProgram}, {QStringLiteral("other"), "x"}}));
    ASSERT_TRUE(runCheck());
    pressUpdate();
    ASSERT_TRUE(settled());
    ASSERT_EQ(check->updater()->state(), Updater::State::Done) << check->updater()->failure().toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("doc/readme.txt")), "read me");
    EXPECT_FALSE(folder.read(QStringLiteral("pkg.zip")).isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("tamberly")), kNewProgram);
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("tamberly"))).isExecutable());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("doc"), QStringLiteral("pkg.zip"), QStringLiteral("tamberly")}));
    EXPECT_EQ(recorded(), QStringLiteral("4.0"));
}

TEST(UpdateFileNames, TheCommandInterpretersSpecialCharactersAreRefused)
{
    for (const char* name : {"a&b.dll", "a|b", "a^b", "100%.txt", "a<b", "a>b", "a\"b", "a'b"})
        EXPECT_FALSE(isPlainUpdateFileName(QString::fromUtf8(name))) << name;
    for (const char* name : {"prog", "a b.dll", "lib-1.2.zip", "说明.txt"})
        EXPECT_TRUE(isPlainUpdateFileName(QString::fromUtf8(name))) << name;
}

} // namespace
