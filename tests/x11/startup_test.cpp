// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started from an empty folder, and closed the ways a user closes it.
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/x11_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include "support/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

QStringList storeFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("LSzsj*.lz")}, QDir::Files | QDir::System | QDir::Hidden);
}

enum class CloseBy { Window, Terminate };

struct Case {
    const char* name;
    bool leftoverStore; // a "LSzsj.lz" of another run already in the folder
    CloseBy closeBy;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class StartAndClose : public ::testing::TestWithParam<Case> {};

TEST_P(StartAndClose, LeavesNoFrameStoreBehind)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    const Case c = GetParam();
    TempFolder folder;
    const QString binary = folder.file(QStringLiteral("tamberly"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAMBERLY_BINARY), binary));
    if (c.leftoverStore) {
        ASSERT_TRUE(folder.write(QStringLiteral("LSzsj.lz"), "old"));
    }
    const QString expectedStore = c.leftoverStore ? QStringLiteral("LSzsj1.lz") : QStringLiteral("LSzsj.lz");

    QProcess program;
    ASSERT_TRUE(startProgram(program, binary));

    X11Client x;
    ASSERT_TRUE(x.connected());
    std::optional<uint32_t> window;
    ASSERT_TRUE(waitUntil([&] {
        return (window = x.findWindow(program.processId(), QStringLiteral("Tamberly"))).has_value();
    })) << "no window titled Tamberly";
    // The window can exist a moment before the created event has made the store.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(folder.file(expectedStore)); }));

    if (c.closeBy == CloseBy::Window)
        ASSERT_TRUE(x.requestClose(*window));
    else {
        ASSERT_GT(program.processId(), 0); // a pid of 0 would signal the test's own group
        ::kill(pid_t(program.processId()), SIGTERM);
    }
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QStringList expectedLeft = c.leftoverStore ? QStringList{QStringLiteral("LSzsj.lz")} : QStringList{};
    EXPECT_EQ(storeFiles(folder.path()), expectedLeft);
    if (c.leftoverStore) {
        EXPECT_EQ(folder.read(QStringLiteral("LSzsj.lz")), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Program, StartAndClose,
                         ::testing::Values(Case{"Closed", false, CloseBy::Window},
                                           Case{"LeftoverStore", true, CloseBy::Window},
                                           Case{"Terminated", false, CloseBy::Terminate}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
