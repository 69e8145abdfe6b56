// SPDX-License-Identifier: GPL-3.0-or-later
// The update as the real program runs it: the main window's created event starts the
// check, and a forced update declined in the update window ends the program.
#include "app/app_state.h"
#include "app/main_window.h"
#include "core/settings.h"
#include "platform/gbk.h"
#include "support/fakes.h"
#include "support/local_http_server.h"
#include "support/program_copy.h"
#include "support/temp_folder.h"
#include "support/test_signer.h"
#include "support/wait.h"
#include "update/start_check.h"
#include "update/update_window.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kListPath = QStringLiteral("/rjgxwjj/xgifgx.txt");

QByteArray forcedList(const QString& version, const QString& files)
{
    return toGbk(
        QStringLiteral("[版本]\r\n%1\r\n[更新软件]\r\n%2\r\n[更新说明]\r\n新版\r\n[强行更新]\r\n真\r\n[结束]\r\n")
            .arg(version, files));
}

UpdateWindow* openUpdateWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* u = qobject_cast<UpdateWindow*>(w); u && u->isVisible())
            return u;
    }
    return nullptr;
}

struct UpdateStartupTest : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder folder;
    LocalHttpServer server;
    TestSigner signer{3};

    void SetUp() override { state->core.prompts = std::make_unique<FakePrompts>(); }
    void TearDown() override { exitProgram(*state); }

    // The settings file with the server and the key; 版本号 only when given.
    void writeSettings(const QString& version)
    {
        Settings s(settingsPathIn(folder.path()));
        if (!version.isEmpty())
            s.write(kSectionVersion, kKeyVersion, version);
        s.write(kSectionVersion, kKeyUpdateAddress, server.address());
        s.write(kSectionVersion, kKeyUpdateKeys, signer.publicKeyHex());
    }
    QString recorded() const { return Settings(settingsPathIn(folder.path())).read(kSectionVersion, kKeyVersion); }
};

TEST_F(UpdateStartupTest, TheFirstStartRecordsTheVersionWithoutAsking)
{
    writeSettings({});
    server.serve(kListPath, forcedList(QStringLiteral("9.0"), QStringLiteral("prog")));
    {
        MainWindow window(*state, folder.path());
        ASSERT_TRUE(window.ready());
        EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
        QTest::qWait(300);
        EXPECT_TRUE(server.requests.isEmpty());
        EXPECT_EQ(openUpdateWindow(), nullptr);
    }
    // The second start asks.
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    EXPECT_TRUE(waitUntil([&] { return openUpdateWindow() != nullptr; }, 10000));
    EXPECT_EQ(server.requests.value(0), kListPath);
}

TEST_F(UpdateStartupTest, AForcedUpdateDeclinedClosesTheMainWindow)
{
    writeSettings(QStringLiteral("3.0.0.0"));
    server.serve(kListPath, forcedList(QStringLiteral("9.0"), QStringLiteral("prog\r\nend")));
    server.serve(QStringLiteral("/rjgxwjj/prog"), {200, {}, true}); // the download hangs
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    window.show();
    UpdateWindow* update = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (update = openUpdateWindow()) != nullptr; }, 10000));
    EXPECT_EQ(update->windowTitle(), QStringLiteral("Tamberly——自动更新"));
    EXPECT_FALSE(update->updateButton()->isEnabled()); // forced: the download runs already
    EXPECT_FALSE(window.closing());
    update->laterButton()->click();
    EXPECT_TRUE(waitUntil([&] { return window.closing(); }));
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
}

TEST_F(UpdateStartupTest, HeldFramesAreNotLostToAnUpdateWithoutAsking)
{
    writeSettings(QStringLiteral("3.0.0.0"));
    server.serve(kListPath, forcedList(QStringLiteral("9.0"), QStringLiteral("prog")));
    const QByteArray runs = "#!/bin/sh\necho 'Tamberly 9.0'\n";
    server.serve(QStringLiteral("/rjgxwjj/prog"), runs);
    server.serve(QStringLiteral("/rjgxwjj/prog.sig"), signer.sign(runs));
    MainWindow window(*state, folder.path());
    ASSERT_TRUE(window.ready());
    window.show();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(state->core.frameStore.addFrame(QByteArray("frame ") + char('0' + i), 0, false, 100));
    auto& prompts = static_cast<FakePrompts&>(*state->core.prompts);
    // Answered No: the program stays with its frames and nothing is replaced.
    ASSERT_TRUE(waitUntil([&] { return !prompts.shown.empty(); }, 20000));
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("现有的 3 帧不会保留")))
        << prompts.shown[0].text.toStdString();
    QTest::qWait(200);
    EXPECT_FALSE(window.closing());
    EXPECT_EQ(state->core.frameStore.count(), 3);
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("prog.tmp"))));
}

TEST(ProgramCheckRun, TheProgramAnswersWithItsVersionWithoutADisplay)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(QStringLiteral(TAMBERLY_BINARY), {QString::fromUtf8(kStartCheckArgument)});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray answer = program.readAllStandardOutput();
    EXPECT_TRUE(isStartCheckAnswer(answer)) << answer.toStdString();
    EXPECT_EQ(answer, startCheckAnswer(QStringLiteral("3.0.0.0")));
}

TEST(ProgramCheckRun, OnlyTheProgramsOwnAnswerCounts)
{
    EXPECT_TRUE(isStartCheckAnswer("Tamberly 3.0.0.0\n"));
    EXPECT_TRUE(isStartCheckAnswer("Tamberly 4\r\nmore"));
    for (const char* output : {"", "Tamberly", "Tamberly \n", "3.0.0.0\n", "other\nTamberly 3.0.0.0\n", "Tamberly3"})
        EXPECT_FALSE(isStartCheckAnswer(output)) << output;
}

// The real program, run from a folder of its own: a forced update replaces it by the
// signed new program, which runs; a tampered one changes nothing.
struct ReplacedProgram : UpdateStartupTest {
    // The new "program": a script that answers its check run and notes that it ran, in
    // its folder.
    const QByteArray newProgram =
        "#!/bin/sh\nif [ \"$1\" = --version-check ]; then echo 'Tamberly 3.1.0.0'; exit 0; fi\n"
        "echo ran > \"$(dirname \"$0\")/marker\"\n";
    QProcess program;

    void start(const QByteArray& signature) { start(newProgram, signature); }
    void start(const QByteArray& payload, const QByteArray& signature)
    {
        writeSettings(QStringLiteral("3.0.0.0"));
        server.serve(kListPath, forcedList(QStringLiteral("3.1.0.0"), QStringLiteral("tamberly\r\nend")));
        server.serve(QStringLiteral("/rjgxwjj/tamberly"), payload);
        server.serve(QStringLiteral("/rjgxwjj/tamberly.sig"), signature);
        ASSERT_TRUE(startProgramCopy(program, folder.path(), QStringLiteral("offscreen")));
    }
    void expectNothingChangedBy(const QByteArray& payload)
    {
        const QByteArray old = [] {
            QFile f(QStringLiteral(TAMBERLY_BINARY));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        start(payload, signer.sign(payload));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder.file(QStringLiteral("marker"))); }, 60000));
        // Its end is seen at once; the program goes on, its old file in place.
        QTest::qWait(1000);
        EXPECT_TRUE(folder.read(QStringLiteral("tamberly")) == old);
        EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("tamberly.tmp"))));
        ASSERT_EQ(program.state(), QProcess::Running); // (no process id to signal otherwise)
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(20000));
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        UpdateStartupTest::TearDown();
    }
};

TEST_F(ReplacedProgram, ASignedNewProgramTakesThePlaceOfTheOldAndRuns)
{
    start(signer.sign(newProgram));
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(folder.read(QStringLiteral("tamberly")), newProgram);
    EXPECT_TRUE(waitUntil([&] { return folder.read(QStringLiteral("marker")) == "ran\n"; }, 10000));
    EXPECT_EQ(recorded(), QStringLiteral("3.1.0.0"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("tamberly.tmp"))));
}

TEST_F(ReplacedProgram, ATamperedSignatureChangesNothing)
{
    QByteArray signature = signer.sign(newProgram);
    signature[5] = char(signature[5] ^ 0x10);
    const QByteArray old = [] {
        QFile f(QStringLiteral(TAMBERLY_BINARY));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    start(signature);
    ASSERT_TRUE(waitUntil([&] { return server.requests.contains(QStringLiteral("/rjgxwjj/tamberly.sig")); }, 60000));
    QTest::qWait(500);
    ASSERT_EQ(program.state(), QProcess::Running); // the window waits for 暂不更新 (and a pid to signal)
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(folder.read(QStringLiteral("tamberly")) == old);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("tamberly.tmp"))));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("marker"))));
    EXPECT_EQ(recorded(), QStringLiteral("3.0.0.0"));
}

// A signed new program that runs but fails as a broken program does: it notes in its
// folder that it ran, and the old program goes on in its place.
TEST_F(ReplacedProgram, ASignedNewProgramThatDoesNotRunChangesNothing)
{
    expectNothingChangedBy("#!/bin/sh\necho ran > \"$(dirname \"$0\")/marker\"\nno-such-command-of-tamberly\n");
}

TEST_F(ReplacedProgram, ASignedNewProgramThatExitsAtOnceChangesNothing)
{
    expectNothingChangedBy("#!/bin/sh\necho ran > \"$(dirname \"$0\")/marker\"\nexit 3\n");
}

} // namespace
