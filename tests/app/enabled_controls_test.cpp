// SPDX-License-Identifier: GPL-3.0-or-later
// Which menu items the real window enables, from one table: an item is enabled exactly
// when its row is here, and each enabled item, used once, changes something a user sees.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "app/status_parts.h"
#include "board/frame_display.h"
#include "recording/recording_fixture.h"
#include "codec/picture.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/real_window.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <set>

namespace {

struct EnabledControls : RealWindowTest {
    std::shared_ptr<FakeCaptureSource> source = std::make_shared<FakeCaptureSource>();

    void SetUp() override
    {
        answeringFileDialogs(*state);
        source->screens = {solidPicture(64, 48, qRgb(10, 200, 30))};
        state->recording.captureSource = source;
        makeWindow();
        state->recording.minimiseWhileRecording = false;
        window->recordingHost().showMinimiseWhileRecording();
    }

    // Runs the item; a modal window it opens is looked at (its title) and closed.
    QString trigger(const QString& operation)
    {
        QString modalTitle;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalTitle = modal->windowTitle();
                modal->close();
            }
        });
        for (const MenuItemEntry& e : mainMenuItems())
            if (QString::fromUtf8(e.operation) == operation) {
                QString path = QString::fromUtf8(e.menu) + QLatin1Char('/');
                if (*e.submenu)
                    path += QString::fromUtf8(e.submenu) + QLatin1Char('/');
                window->menus().action(path + QString::fromUtf8(e.caption))->trigger();
                break;
            }
        QCoreApplication::processEvents();
        EXPECT_TRUE(waitForJobs(state->core.jobs)) << operation.toStdString();
        // A frame the item asked to show is in place before its check looks at the board.
        EXPECT_TRUE(waitForFramesShown(state->board.canvases)) << operation.toStdString();
        return modalTitle;
    }
    // Runs the item and gives the title of the file dialog it asked for ("" for none).
    QString fileDialogTitle(const QString& operation)
    {
        auto* dialogs = static_cast<FakeFileDialogs*>(state->core.fileDialogs.get());
        const size_t before = dialogs->requests.size();
        trigger(operation);
        return dialogs->requests.size() > before ? dialogs->requests.back().title : QString();
    }
    // A modeless window with this title is shown: it is closed again.
    bool closeShownWindow(const QString& title)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) {
                w->close();
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }
    QString lastMessage() const { return prompts->shown.empty() ? QString() : prompts->shown.back().text; }
    int frames() const { return state->core.frameStore.count(); }
    BoardState& board() { return state->board; }
    const ShapeList& shapes() const { return state->board.document.shapeList; }
    // A 30 × 20 rectangle on top, selected or not; the shape count after it. The frame
    // shown under the shapes is put in place first, as the board's own commands do.
    int addBox(bool select)
    {
        EXPECT_TRUE(waitForFramesShown(board().canvases));
        ShapeRecord box;
        box.kind = "矩形";
        box.rect = Rect{10, 10, 40, 30};
        board().document.addShape(box);
        board().document.selectedShape = select ? shapes().count() : 0;
        return shapes().count();
    }
    void expectLayerMessage(const char* operation, const char* message)
    {
        board().document.selectedShape = 0;
        trigger(QString::fromUtf8(operation));
        EXPECT_EQ(lastMessage(), QString::fromUtf8(message));
    }
};

TEST_F(EnabledControls, EveryEnabledMenuItemDoesSomethingVisible)
{
    RecordingState& rec = state->recording;
    using Check = std::function<void(EnabledControls&)>;
    const std::map<QString, Check> enabled = {
        {"openSaveAnimationDialog",
         [](EnabledControls& t) { EXPECT_EQ(t.trigger("openSaveAnimationDialog"), "动画保存"); }},
        {"selectWindowSource",
         [&](EnabledControls& t) {
             t.trigger("selectWindowSource");
             EXPECT_EQ(rec.sourceKind, CaptureSourceKind::Window);
             EXPECT_TRUE(t.window->menus().action("录制/录制区域/指定窗口")->isChecked());
         }},
        {"selectFullScreenSource",
         [&](EnabledControls& t) {
             rec.sourceKind = CaptureSourceKind::Window;
             t.trigger("selectFullScreenSource");
             EXPECT_TRUE(t.window->menus().action("录制/录制区域/全屏")->isChecked());
         }},
        {"selectRegionSource",
         [](EnabledControls& t) {
             t.trigger("selectRegionSource");
             EXPECT_EQ(t.lastMessage(), "请先圈选录制区域再选择此项");
         }},
        {"openRegionOverlay",
         [&](EnabledControls& t) {
             // Modal itself, the overlay is what the trigger finds and closes: it is looked
             // at first.
             bool shown = false;
             QTimer::singleShot(0, [&] { shown = rec.regionOverlay && rec.regionOverlay->isVisible(); });
             t.trigger("openRegionOverlay");
             EXPECT_TRUE(shown);
             if (rec.regionOverlay)
                 rec.regionOverlay->close();
         }},
        {"toggleWindowPicking",
         [](EnabledControls& t) {
             t.trigger("toggleWindowPicking");
             EXPECT_EQ(statusPartText(*t.window, 0), "请点击要录制或截图的窗口的标题");
             t.trigger("toggleWindowPicking");
         }},
        {"toggleRecording",
         [&](EnabledControls& t) {
             t.trigger("toggleRecording");
             EXPECT_EQ(t.window->recordingPanel()->recordButton()->text(), "停止(&L)");
             t.trigger("toggleRecording");
         }},
        {"togglePause",
         [&](EnabledControls& t) {
             t.trigger("toggleRecording");
             t.trigger("togglePause");
             EXPECT_EQ(t.window->recordingPanel()->pauseButton()->text(), "继续(&T)");
             t.trigger("toggleRecording");
         }},
        {"togglePlayback",
         [&](EnabledControls& t) {
             t.trigger("deleteAllFrames");
             t.trigger("togglePlayback");
             EXPECT_EQ(t.lastMessage(), "没有可播放的动画");
         }},
        {"toggleMinimiseWhileRecording",
         [](EnabledControls& t) {
             QAction* item = t.window->menus().action("录制/录制时最小化");
             const bool before = item->isChecked();
             t.trigger("toggleMinimiseWhileRecording");
             EXPECT_NE(item->isChecked(), before);
         }},
        {"deleteSelectedFrames",
         [](EnabledControls& t) {
             t.window->framePanel()->frameList()->clearSelection();
             t.trigger("deleteSelectedFrames");
             EXPECT_EQ(t.lastMessage(), "请选择要删除的帧");
         }},
        {"deleteAllFrames",
         [](EnabledControls& t) {
             t.trigger("appendEmptyFrame");
             t.prompts->yesNoAnswers = {true};
             t.trigger("deleteAllFrames");
             EXPECT_EQ(t.window->framePanel()->rowCount(), 0);
         }},
        {"appendEmptyFrame",
         [](EnabledControls& t) {
             const int before = t.frames();
             t.trigger("appendEmptyFrame");
             EXPECT_EQ(t.window->framePanel()->rowCount(), before + 1);
         }},
        {"appendBoardAsFrame",
         [](EnabledControls& t) {
             const int before = t.frames();
             t.trigger("appendBoardAsFrame");
             EXPECT_EQ(t.window->framePanel()->rowCount(), before + 1);
         }},
        {"captureToFrame",
         [](EnabledControls& t) {
             const int before = t.frames();
             t.trigger("captureToFrame");
             EXPECT_EQ(t.window->framePanel()->rowCount(), before + 1);
         }},
        {"transferToPhotoshop",
         [](EnabledControls& t) {
             // With frames and no editor running, the user is told to open one.
             if (t.frames() == 0)
                 t.state->core.frameStore.addFrame(encodeBmp(solidPicture(8, 8, qRgb(1, 2, 3))));
             t.trigger("transferToPhotoshop");
             EXPECT_EQ(t.lastMessage(), "请先打开PS窗口再使用此功能");
         }},
        {"toggleFramePanel",
         [](EnabledControls& t) {
             const bool before = t.window->framePanel()->isVisible();
             t.trigger("toggleFramePanel");
             EXPECT_NE(t.window->framePanel()->isVisible(), before);
             t.trigger("toggleFramePanel");
         }},
        {"toggleRecordingPanel",
         [](EnabledControls& t) {
             const bool before = t.window->recordingPanel()->isVisible();
             t.trigger("toggleRecordingPanel");
             EXPECT_NE(t.window->recordingPanel()->isVisible(), before);
             t.trigger("toggleRecordingPanel");
         }},
        {"togglePropertiesPanel",
         [](EnabledControls& t) {
             // Both items toggle the one panel: the window's tool menu shows its check mark.
             QAction* item = t.window->menus().action("工具/属性面板");
             t.trigger("togglePropertiesPanel");
             auto* panel = t.window->findChild<QWidget*>("PropertiesPanel");
             ASSERT_NE(panel, nullptr);
             EXPECT_TRUE(panel->isVisible());
             EXPECT_TRUE(item->isChecked());
             t.trigger("togglePropertiesPanel");
             EXPECT_FALSE(panel->isVisible());
             EXPECT_FALSE(item->isChecked());
         }},
        {"chooseFont", [](EnabledControls& t) { EXPECT_EQ(t.trigger("chooseFont"), "字体"); }},
        {"openUsageWindow",
         [](EnabledControls& t) {
             t.trigger("openUsageWindow");
             bool shown = false;
             for (QWidget* w : QApplication::topLevelWidgets())
                 shown = shown || (w->isVisible() && w->windowTitle() == "使用说明");
             EXPECT_TRUE(shown);
         }},
        {"openHotkeySettingsDialog",
         [](EnabledControls& t) { EXPECT_EQ(t.trigger("openHotkeySettingsDialog"), "设置"); }},
        {"openSnowEffectDialog",
         [](EnabledControls& t) {
             t.trigger("openSnowEffectDialog");
             // It shares its title with the picture motion window: found by its name.
             auto* dialog = t.window->findChild<QDialog*>(QStringLiteral("SnowEffectDialog"));
             ASSERT_NE(dialog, nullptr);
             EXPECT_TRUE(dialog->isVisible());
             EXPECT_EQ(dialog->windowTitle(), "动态显示图片效果添加");
             dialog->close();
             QCoreApplication::processEvents();
         }},
        {"openPictureMotionEffectDialog",
         [](EnabledControls& t) {
             t.trigger("openPictureMotionEffectDialog");
             EXPECT_TRUE(t.closeShownWindow("动态显示图片效果添加"));
         }},
        {"openTypingEffectDialog",
         [](EnabledControls& t) {
             t.trigger("openTypingEffectDialog");
             EXPECT_TRUE(t.closeShownWindow("打字效果动画添加"));
         }},
        {"openColorTextEffectDialog",
         [](EnabledControls& t) {
             t.trigger("openColorTextEffectDialog");
             EXPECT_TRUE(t.closeShownWindow("变色动画添加"));
         }},
        {"openDraft", [](EnabledControls& t) { EXPECT_EQ(t.fileDialogTitle("openDraft"), "打开"); }},
        {"saveDraft",
         [](EnabledControls& t) {
             t.trigger("appendEmptyFrame");
             EXPECT_EQ(t.fileDialogTitle("saveDraft"), "保存");
         }},
        {"openGifAnimation", [](EnabledControls& t) { EXPECT_EQ(t.fileDialogTitle("openGifAnimation"), "打开"); }},
        {"openDecomposeGifDialog",
         [](EnabledControls& t) {
             t.trigger("openDecomposeGifDialog");
             QWidget* dialog = t.window->findChild<QWidget*>("DecomposeGifDialog");
             ASSERT_TRUE(dialog);
             EXPECT_TRUE(dialog->isVisible());
             EXPECT_EQ(dialog->windowTitle(), "GIF动画分解");
             dialog->close();
         }},
        {"appendPictureFiles",
         [](EnabledControls& t) { EXPECT_EQ(t.trigger("appendPictureFiles"), "选择文件对话框"); }},
        {"saveCurrentFrame",
         [](EnabledControls& t) {
             t.window->framePanel()->frameList()->setCurrentItem(nullptr);
             t.trigger("saveCurrentFrame");
             EXPECT_EQ(t.lastMessage(), "请选择要保存的帧");
         }},
        {"saveAllFrames",
         [](EnabledControls& t) {
             t.prompts->yesNoAnswers = {true};
             t.trigger("deleteAllFrames");
             t.trigger("saveAllFrames");
             EXPECT_EQ(t.lastMessage(), "没有可保存的帧");
         }},
        {"savePicture",
         [](EnabledControls& t) {
             auto* dialogs = static_cast<FakeFileDialogs*>(t.state->core.fileDialogs.get());
             dialogs->answers = {t.folder.file("board.png")};
             t.trigger("savePicture");
             EXPECT_TRUE(t.folder.read("board.png").startsWith("\x89PNG"));
         }},
        {"showAbout",
         [](EnabledControls& t) {
             t.trigger("showAbout");
             EXPECT_TRUE(t.lastMessage().startsWith("当前版本：3.0.0.0"));
         }},
        {"undoLastShape",
         [](EnabledControls& t) {
             const int before = t.addBox(false);
             t.trigger("undoLastShape");
             EXPECT_EQ(t.shapes().count(), before - 1);
         }},
        {"copyShape",
         [](EnabledControls& t) {
             t.board().document.clearShapeClipboard();
             t.addBox(true);
             t.trigger("copyShape");
             EXPECT_EQ(t.board().document.shapeClipboard.kind, "矩形");
         }},
        {"cutShape",
         [](EnabledControls& t) {
             const int before = t.addBox(true);
             t.trigger("cutShape");
             EXPECT_EQ(t.shapes().count(), before - 1);
         }},
        {"pasteShape",
         [](EnabledControls& t) {
             t.addBox(true);
             t.trigger("copyShape");
             const int before = t.shapes().count();
             t.trigger("pasteShape");
             EXPECT_EQ(t.shapes().count(), before + 1);
         }},
        {"deleteShape",
         [](EnabledControls& t) {
             const int before = t.addBox(true);
             t.trigger("deleteShape");
             EXPECT_EQ(t.shapes().count(), before - 1);
         }},
        {"copyShapeToClipboard",
         [](EnabledControls& t) {
             t.addBox(true);
             t.trigger("copyShapeToClipboard");
             EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(30, 20));
         }},
        {"copyBoardToClipboard",
         [](EnabledControls& t) {
             t.trigger("copyBoardToClipboard");
             EXPECT_EQ(QGuiApplication::clipboard()->image().size(), t.board().canvases.mainBoard.size());
         }},
        {"pasteFromClipboard",
         [](EnabledControls& t) {
             QImage picture(40, 30, QImage::Format_RGB32);
             picture.fill(Qt::red);
             QGuiApplication::clipboard()->setImage(picture);
             t.board().document.placementPoint = QPoint(5, 7);
             t.trigger("pasteFromClipboard");
             EXPECT_EQ(t.shapes().at(t.shapes().count()).rect, (Rect{5, 7, 44, 36}));
         }},
        {"clearBoard",
         [](EnabledControls& t) {
             t.addBox(false);
             t.trigger("clearBoard");
             EXPECT_TRUE(t.shapes().isEmpty());
         }},
        {"rotatePicture",
         [](EnabledControls& t) {
             t.board().document.clearShapes();
             ShapeRecord picture;
             picture.kind = "图片";
             picture.rect = Rect{0, 0, 100, 50};
             picture.picture = t.board().document.pictures.add(QImage(100, 50, QImage::Format_RGB32));
             t.board().document.addShape(picture, PictureHold::Adopt);
             t.board().document.selectedShape = 1;
             t.prompts->textAnswers = {QStringLiteral("90")};
             t.trigger("rotatePicture");
             EXPECT_EQ(t.shapes().at(1).rect, (Rect{25, -25, 75, 75}));
         }},
        {"flipPictureHorizontal",
         [](EnabledControls& t) {
             t.addBox(true);
             t.trigger("flipPictureHorizontal");
             EXPECT_EQ(t.lastMessage(), "只能对图片进行翻转");
         }},
        {"flipPictureVertical",
         [](EnabledControls& t) {
             t.board().document.clearShapes();
             t.board().document.selectedShape = 0;
             t.trigger("flipPictureVertical");
             EXPECT_EQ(t.lastMessage(), "请先要翻转的图片");
         }},
        {"openAddPictureDialog", [](EnabledControls& t) { EXPECT_EQ(t.trigger("openAddPictureDialog"), "加入图片"); }},
        {"moveShapeUp", [](EnabledControls& t) { t.expectLayerMessage("moveShapeUp", "请选择要上移的图形。"); }},
        {"moveShapeDown", [](EnabledControls& t) { t.expectLayerMessage("moveShapeDown", "请选择要上移的图形。"); }},
        {"moveShapeToTop",
         [](EnabledControls& t) { t.expectLayerMessage("moveShapeToTop", "请选择要移至顶层的图形。"); }},
        {"moveShapeToBottom",
         [](EnabledControls& t) { t.expectLayerMessage("moveShapeToBottom", "请选择要移至顶层的图形。"); }},
    };
    // Items that ask for a row when none is chosen: the question is what the user sees.
    const std::map<QString, QString> asking = {
        {"insertEmptyFrame", "请在帧列表框选择插入位置"},
        {"insertBoardAsFrame", "请在帧列表框选择插入位置"},
        {"insertPictureFiles", "请在帧列表框选择插入位置"},
        {"moveFrameUp", "请选择要移动的帧"},
        {"moveFrameDown", "请选择要移动的帧"},
        {"appendSelectedFrameCopies", "请选择要添加到列表后面的帧！"},
        {"reverseSelectedFrames", "至少选中两帧才能颠倒！"},
        {"trimRepeatedCycle", "请先录制动画"},
    };

    std::set<QString> expected;
    for (const auto& [operation, check] : enabled)
        expected.insert(operation);
    for (const auto& [operation, text] : asking)
        expected.insert(operation);
    const QStringList off = window->menus().operationsWithoutHandler();
    std::set<QString> actual;
    for (const MenuItemEntry& e : mainMenuItems())
        if (*e.operation && !off.contains(QString::fromUtf8(e.operation)))
            actual.insert(QString::fromUtf8(e.operation));
    EXPECT_EQ(actual, expected);

    for (const auto& [operation, check] : enabled) {
        SCOPED_TRACE(operation.toStdString());
        rec.sourceKind = CaptureSourceKind::FullScreen; // each check starts from the whole screen
        window->recordingHost().showRecorderState();
        check(*this);
    }
    for (const auto& [operation, text] : asking) {
        SCOPED_TRACE(operation.toStdString());
        window->framePanel()->frameList()->setCurrentItem(nullptr);
        window->framePanel()->frameList()->clearSelection();
        if (operation == "trimRepeatedCycle") {
            prompts->yesNoAnswers = {true};
            trigger("deleteAllFrames");
        }
        trigger(operation);
        EXPECT_EQ(lastMessage(), text);
    }
}

} // namespace
