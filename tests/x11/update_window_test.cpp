// SPDX-License-Identifier: GPL-3.0-or-later
// The real program offered a forced update by a local server: 暂不更新, clicked with the
// mouse, ends it with exit code 0 and leaves the recorded version as it was.
#include "core/settings.h"
#include "platform/gbk.h"
#include "support/local_http_server.h"
#include "support/program_copy.h"
#include "support/temp_folder.h"
#include "support/test_signer.h"
#include "support/wait.h"
#include "support/x11_client.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(UpdateWindow, DecliningAForcedUpdateEndsTheProgram)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    TempFolder folder;
    LocalHttpServer server;
    const TestSigner signer(5);
    ASSERT_TRUE(server.listening());
    {
        Settings s(settingsPathIn(folder.path()));
        s.write(kSectionVersion, kKeyVersion, QStringLiteral("3.0.0.0"));
        s.write(kSectionVersion, kKeyUpdateAddress, server.address());
        s.write(kSectionVersion, kKeyUpdateKeys, signer.publicKeyHex());
    }
    server.serve(QStringLiteral("/rjgxwjj/xgifgx.txt"),
                 toGbk(QStringLiteral("[版本]\r\n3.2.0.0\r\n[更新软件]\r\ntamberly\r\nend\r\n[更新说明]\r\n必须更新\r\n"
                                      "[强行更新]\r\n真\r\n[结束]\r\n")));
    server.serve(QStringLiteral("/rjgxwjj/tamberly"), {200, {}, true}); // the download hangs

    QProcess program;
    ASSERT_TRUE(startProgramCopy(program, folder.path(), QStringLiteral("xcb")));

    X11Client x;
    ASSERT_TRUE(x.connected());
    std::optional<uint32_t> window;
    ASSERT_TRUE(waitUntil([&] {
        return (window = x.findWindow(program.processId(), QStringLiteral("Tamberly——自动更新"))).has_value();
    })) << "no update window";
    QTest::qWait(500); // mapped and placed by the window manager
    // 暂不更新 lies at (220, 151), 60 × 28.
    // (No --sync: it waits forever when the pointer is there already.)
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(*window),
                         QStringLiteral("250"), QStringLiteral("165"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(Settings(settingsPathIn(folder.path())).read(kSectionVersion, kKeyVersion), QStringLiteral("3.0.0.0"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("tamberly.tmp"))));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("LSzsj.lz"))));
}

} // namespace
