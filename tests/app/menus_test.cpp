// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// One line per menu: its items in order; "-" a separator, "[x]" checked, "{Ctrl+Z}" a
// shortcut, "name>" a submenu whose items follow in parentheses.
const char* const kExpectedMenus[] = {
    "文件: 保存动画, 导入图片, 保存图片, -, 打开草稿, 保存草稿, -, 打开GIF动画, 分解GIF动画",
    "编辑: 撤消{Ctrl+Z}, 复制{Ctrl+C}, 剪切{Ctrl+X}, 粘贴{Ctrl+V}, 复制到剪贴板, 从剪贴板粘贴, 删除{Del}",
    "图像: 上移一层, 下移一层, 移至顶层, 移至底层, -, 清空画板{Ctrl+D}, 复制画板{Ctrl+H}, 垂直翻转, 水平翻转, 旋转",
    "录制: 录制区域>(全屏[x], 圈选区域, 指定窗口), 圈选录制区域, 选择录制窗口  Ctrl+K, -, 录制/停止, 暂停, 播放/停止, 录制时最小化",
    "帧操作: 删除帧, 全部删除, 插入空帧, 添加空帧, 插入画板内容{Ctrl+O}, 添加画板内容{Ctrl+P}, 插入图片, 添加图片, -, "
    "上移一帧{Ctrl+L}, 下移一帧{Ctrl+M}, -, 选中帧添加到列表后, 选中帧颠倒帧序, 清除连续相同帧, 保存当前帧, 保存所有帧",
    "特效: 雪花效果, 动态显示图片, 打字效果, 变色文字",
    "格式: 属性, 字体",
    "工具: 帧控制面板, 属性面板, 录制面板, 截图为帧, 一键转移至PS   Ctrl+P, 设置",
    "帮助: 使用说明, 关于",
    "弹出: 复制, 剪切, 粘贴, 删除, 上移一层, 下移一层, 移至顶层, 移至底层, -, 添加动态显示图片效果, 添加打字效果, 添加变色文字",
};

QString describe(const QMenu* menu)
{
    QStringList items;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            items << QStringLiteral("-");
        } else if (a->menu()) {
            items << a->text() + QStringLiteral(">(") + describe(a->menu()) + QLatin1Char(')');
        } else {
            QString item = a->text();
            if (a->isChecked())
                item += QStringLiteral("[x]");
            if (!a->shortcut().isEmpty())
                item += QLatin1Char('{') + a->shortcut().toString() + QLatin1Char('}');
            items << item;
        }
    }
    return items.join(QStringLiteral(", "));
}

TEST(Menus, TreeCaptionsShortcutsAndChecks)
{
    QMainWindow window;
    MainMenus menus;
    menus.build(window.menuBar(), &window);
    QStringList actual;
    for (QAction* top : window.menuBar()->actions())
        actual << top->text() + QStringLiteral(": ") + describe(top->menu());
    actual << QStringLiteral("弹出: ") + describe(menus.popupMenu());
    QStringList expected;
    for (const char* line : kExpectedMenus)
        expected << QString::fromUtf8(line);
    EXPECT_EQ(actual, expected);
}

TEST(Menus, HandlersEnableItemsAndLeaveCheckMarksToThem)
{
    QMainWindow window;
    MainMenus menus;
    menus.build(window.menuBar(), &window);
    QAction* copy = menus.action(QStringLiteral("编辑/复制"));
    QAction* popupCopy = menus.action(QStringLiteral("弹出/复制"));
    EXPECT_FALSE(copy->isEnabled());
    int copies = 0;
    menus.setHandler(QStringLiteral("copyShape"), [&] { ++copies; });
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    popupCopy->trigger();
    EXPECT_EQ(copies, 2);
    EXPECT_FALSE(menus.operationsWithoutHandler().contains(QStringLiteral("copyShape")));
    EXPECT_TRUE(menus.operationsWithoutHandler().contains(QStringLiteral("openDraft")));

    // A checkable item keeps its mark until its operation changes it.
    QAction* panel = menus.action(QStringLiteral("工具/帧控制面板"));
    bool seen = true;
    menus.setHandler(QStringLiteral("toggleFramePanel"), [&] { seen = panel->isChecked(); });
    panel->trigger();
    EXPECT_FALSE(seen);
    EXPECT_FALSE(panel->isChecked());
}

} // namespace
