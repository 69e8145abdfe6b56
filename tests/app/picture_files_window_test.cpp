// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures in and out through the real window: the menu items open the program's own
// chooser, the chosen pictures become frames, and the frames go out as numbered files.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "dialogs/file_chooser.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct PictureFilesWindow : ::testing::Test {
    std::unique_ptr<AppState> state = initProgram();
    TempFolder programFolder;
    TempFolder pictures;
    std::unique_ptr<MainWindow> window;
    FakePrompts* prompts = nullptr;
    FakeFileDialogs* dialogs = nullptr;
    QString startFolder = QDir::currentPath();

    void SetUp() override
    {
        auto p = std::make_unique<FakePrompts>();
        prompts = p.get();
        state->core.prompts = std::move(p);
        dialogs = answeringFileDialogs(*state);
        window = std::make_unique<MainWindow>(*state, programFolder.path());
        ASSERT_TRUE(window->ready());
    }
    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(startFolder);
    }
    // Chooses the named files of the pictures folder in the chooser the next modal
    // window is.
    void chooseWhenAsked(const QStringList& names)
    {
        QTimer::singleShot(0, [this, names] {
            auto* dialog = qobject_cast<FileChooserDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->goToPlace(pictures.path());
            QListWidget* list = dialog->fileList();
            list->clearSelection();
            for (const QString& name : names)
                list->setCurrentRow(int(dialog->rowTitles().indexOf(name)), QItemSelectionModel::Select);
            QCoreApplication::processEvents();
            dialog->findChild<QPushButton*>("按钮1")->click();
        });
    }
};

TEST_F(PictureFilesWindow, ChosenPicturesBecomeFramesAndFramesGoOutNumbered)
{
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    const QStringList names = {"one.png", "two.jpg", "three.bmp"};
    for (int i = 0; i < 3; ++i) {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(colours[i]);
        ASSERT_TRUE(image.save(pictures.file(names[i])));
    }
    ASSERT_TRUE(pictures.write("notes.txt", "text"));

    chooseWhenAsked(names);
    window->menus().action("帧操作/添加图片")->trigger();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_EQ(state->core.frameStore.count(), 3);
    EXPECT_EQ(window->framePanel()->rowCount(), 3);
    EXPECT_EQ(prompts->texts(), QStringList{"是否自动高整图片大小？"});
    // In the chooser's row order (one.png, three.bmp, two.jpg), each file's own bytes.
    EXPECT_EQ(*state->core.frameStore.readFramePicture(1), pictures.read("one.png"));
    EXPECT_EQ(*state->core.frameStore.readFramePicture(3), pictures.read("two.jpg"));

    // Inserting before the second frame, fitted to the board.
    window->framePanel()->selectRow(1);
    prompts->yesNoAnswers = {true};
    chooseWhenAsked({"one.png"});
    window->menus().action("帧操作/插入图片")->trigger();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    ASSERT_EQ(state->core.frameStore.count(), 4);
    EXPECT_EQ(decodePicture(*state->core.frameStore.readFramePicture(2))->size(), QSize(672, 435));

    QDir(pictures.path()).mkdir("out");
    dialogs->answers = {pictures.file("out/a.png")};
    window->menus().action("帧操作/保存所有帧")->trigger();
    ASSERT_TRUE(waitForJobs(state->core.jobs));
    for (int i = 1; i <= 4; ++i) {
        QProcess file;
        file.start("file", {"-b", pictures.file(QStringLiteral("out/a%1.png").arg(i))});
        ASSERT_TRUE(file.waitForFinished(10000));
        EXPECT_TRUE(file.readAllStandardOutput().startsWith("PNG image data")) << i;
    }
    EXPECT_FALSE(QFile::exists(pictures.file("out/a5.png")));
}

} // namespace
