// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menus.h"

#include "effects/effect_table.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <cstring>

namespace {

// Stands in a menu for the effects' items there: one item per effect that has a caption
// in that menu, in the effect table's order.
constexpr char kEffectItems[] = "(effects)";

} // namespace

const std::vector<const char*>& mainMenuTitles()
{
    static const std::vector<const char*> titles = {"文件", "编辑", "图像", "录制", "帧操作",
                                                    "特效", "格式", "工具", "帮助"};
    return titles;
}

const std::vector<MenuItemEntry>& mainMenuItems()
{
    // menu, submenu, caption, shortcut, checked, operation, checkable
    static const MenuItemEntry table[] = {
        {"文件", "", "保存动画", "", false, "openSaveAnimationDialog", false},
        {"文件", "", "导入图片", "", false, "openAddPictureDialog", false},
        {"文件", "", "保存图片", "", false, "savePicture", false},
        {"文件", "", "-", "", false, "", false},
        {"文件", "", "打开草稿", "", false, "openDraft", false},
        {"文件", "", "保存草稿", "", false, "saveDraft", false},
        {"文件", "", "-", "", false, "", false},
        {"文件", "", "打开GIF动画", "", false, "openGifAnimation", false},
        {"文件", "", "分解GIF动画", "", false, "openDecomposeGifDialog", false},
        {"编辑", "", "撤消", "Ctrl+Z", false, "undoLastShape", false},
        {"编辑", "", "复制", "Ctrl+C", false, "copyShape", false},
        {"编辑", "", "剪切", "Ctrl+X", false, "cutShape", false},
        {"编辑", "", "粘贴", "Ctrl+V", false, "pasteShape", false},
        {"编辑", "", "复制到剪贴板", "", false, "copyShapeToClipboard", false},
        {"编辑", "", "从剪贴板粘贴", "", false, "pasteFromClipboard", false},
        {"编辑", "", "删除", "Del", false, "deleteShape", false},
        {"图像", "", "上移一层", "", false, "moveShapeUp", false},
        {"图像", "", "下移一层", "", false, "moveShapeDown", false},
        {"图像", "", "移至顶层", "", false, "moveShapeToTop", false},
        {"图像", "", "移至底层", "", false, "moveShapeToBottom", false},
        {"图像", "", "-", "", false, "", false},
        {"图像", "", "清空画板", "Ctrl+D", false, "clearBoard", false},
        {"图像", "", "复制画板", "Ctrl+H", false, "copyBoardToClipboard", false},
        {"图像", "", "垂直翻转", "", false, "flipPictureVertical", false},
        {"图像", "", "水平翻转", "", false, "flipPictureHorizontal", false},
        {"图像", "", "旋转", "", false, "rotatePicture", false},
        {"录制", "录制区域", "全屏", "", true, "selectFullScreenSource", true},
        {"录制", "录制区域", "圈选区域", "", false, "selectRegionSource", true},
        {"录制", "录制区域", "指定窗口", "", false, "selectWindowSource", true},
        {"录制", "", "圈选录制区域", "", false, "openRegionOverlay", false},
        {"录制", "", "选择录制窗口  Ctrl+K", "", false, "toggleWindowPicking", false},
        {"录制", "", "-", "", false, "", false},
        {"录制", "", "录制/停止", "", false, "toggleRecording", false},
        {"录制", "", "暂停", "", false, "togglePause", false},
        {"录制", "", "播放/停止", "", false, "togglePlayback", false},
        {"录制", "", "录制时最小化", "", false, "toggleMinimiseWhileRecording", true},
        {"帧操作", "", "删除帧", "", false, "deleteSelectedFrames", false},
        {"帧操作", "", "全部删除", "", false, "deleteAllFrames", false},
        {"帧操作", "", "插入空帧", "", false, "insertEmptyFrame", false},
        {"帧操作", "", "添加空帧", "", false, "appendEmptyFrame", false},
        {"帧操作", "", "插入画板内容", "Ctrl+O", false, "insertBoardAsFrame", false},
        {"帧操作", "", "添加画板内容", "Ctrl+P", false, "appendBoardAsFrame", false},
        {"帧操作", "", "插入图片", "", false, "insertPictureFiles", false},
        {"帧操作", "", "添加图片", "", false, "appendPictureFiles", false},
        {"帧操作", "", "-", "", false, "", false},
        {"帧操作", "", "上移一帧", "Ctrl+L", false, "moveFrameUp", false},
        {"帧操作", "", "下移一帧", "Ctrl+M", false, "moveFrameDown", false},
        {"帧操作", "", "-", "", false, "", false},
        {"帧操作", "", "选中帧添加到列表后", "", false, "appendSelectedFrameCopies", false},
        {"帧操作", "", "选中帧颠倒帧序", "", false, "reverseSelectedFrames", false},
        {"帧操作", "", "清除连续相同帧", "", false, "trimRepeatedCycle", false},
        {"帧操作", "", "保存当前帧", "", false, "saveCurrentFrame", false},
        {"帧操作", "", "保存所有帧", "", false, "saveAllFrames", false},
        {"特效", "", kEffectItems, "", false, "", false},
        {"格式", "", "属性", "", false, "togglePropertiesPanel", false},
        {"格式", "", "字体", "", false, "chooseFont", false},
        {"工具", "", "帧控制面板", "", false, "toggleFramePanel", true},
        {"工具", "", "属性面板", "", false, "togglePropertiesPanel", true},
        {"工具", "", "录制面板", "", false, "toggleRecordingPanel", true},
        {"工具", "", "截图为帧", "", false, "captureToFrame", false},
        {"工具", "", "一键转移至PS   Ctrl+P", "", false, "transferToPhotoshop", false},
        {"工具", "", "设置", "", false, "openHotkeySettingsDialog", false},
        {"帮助", "", "使用说明", "", false, "openUsageWindow", false},
        {"帮助", "", "关于", "", false, "showAbout", false},
        {"弹出", "", "复制", "", false, "copyShape", false},
        {"弹出", "", "剪切", "", false, "cutShape", false},
        {"弹出", "", "粘贴", "", false, "pasteShape", false},
        {"弹出", "", "删除", "", false, "deleteShape", false},
        {"弹出", "", "上移一层", "", false, "moveShapeUp", false},
        {"弹出", "", "下移一层", "", false, "moveShapeDown", false},
        {"弹出", "", "移至顶层", "", false, "moveShapeToTop", false},
        {"弹出", "", "移至底层", "", false, "moveShapeToBottom", false},
        {"弹出", "", "-", "", false, "", false},
        {"弹出", "", kEffectItems, "", false, "", false},
    };
    static const std::vector<MenuItemEntry> items = [] {
        std::vector<MenuItemEntry> all;
        for (const MenuItemEntry& entry : table) {
            if (entry.caption != kEffectItems) {
                all.push_back(entry);
                continue;
            }
            const bool popup = std::strcmp(entry.menu, "弹出") == 0;
            for (const EffectEntry& effect : effectTable()) {
                const char* caption = popup ? effect.popupCaption : effect.menuCaption;
                if (*caption)
                    all.push_back({entry.menu, "", caption, "", false, effect.operation, false});
            }
        }
        return all;
    }();
    return items;
}

void MainMenus::build(QMenuBar* bar, QWidget* owner)
{
    for (const char* title : mainMenuTitles()) {
        QMenu* m = bar->addMenu(QString::fromUtf8(title));
        m->setObjectName(QString::fromUtf8(title));
        menus_.insert(QString::fromUtf8(title), m);
    }
    popup_ = new QMenu(owner);
    popup_->setObjectName(QStringLiteral("弹出"));
    menus_.insert(QStringLiteral("弹出"), popup_);

    QHash<QString, QMenu*> submenus;
    for (const MenuItemEntry& entry : mainMenuItems()) {
        const QString menuTitle = QString::fromUtf8(entry.menu);
        QMenu* target = menus_.value(menuTitle);
        QString path = menuTitle;
        if (*entry.submenu) {
            const QString subPath = menuTitle + QLatin1Char('/') + QString::fromUtf8(entry.submenu);
            if (!submenus.contains(subPath)) {
                QMenu* sub = target->addMenu(QString::fromUtf8(entry.submenu));
                sub->setObjectName(subPath);
                submenus.insert(subPath, sub);
                menus_.insert(subPath, sub);
            }
            target = submenus.value(subPath);
            path = subPath;
        }
        if (QString::fromUtf8(entry.caption) == QLatin1String("-")) {
            target->addSeparator();
            continue;
        }
        QAction* action = target->addAction(QString::fromUtf8(entry.caption));
        path += QLatin1Char('/') + QString::fromUtf8(entry.caption);
        action->setObjectName(path);
        if (*entry.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
            // Menu shortcuts work while the main window (or the board) has the focus.
            action->setShortcutContext(Qt::WindowShortcut);
            if (menuTitle != QLatin1String("弹出"))
                owner->addAction(action);
        }
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        action->setEnabled(false);
        actions_.insert(path, action);
        byOperation_.emplace_back(QString::fromUtf8(entry.operation), action);
    }
}

QAction* MainMenus::action(const QString& path) const
{
    return actions_.value(path);
}

void MainMenus::setHandler(const QString& operation, std::function<void()> handler)
{
    for (auto& [name, item] : byOperation_) {
        if (name != operation)
            continue;
        QAction* action = item;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        // A check mark is changed by the operation itself, which decides by the mark it finds.
        QObject::connect(action, &QAction::triggered, action, [action, handler](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            handler();
        });
        action->setEnabled(true);
    }
}

QStringList MainMenus::operationsWithoutHandler() const
{
    QStringList missing;
    for (const auto& [name, action] : byOperation_)
        if (!action->isEnabled() && !missing.contains(name))
            missing << name;
    return missing;
}
