// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/usage_window.h"

#include "platform/plain_text_box.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

QString usageText()
{
    return QStringLiteral(
        "一、录制动画\n"
        "1. 在“录制面板”中选择每秒帧数、录制帧数、限定大小和转换格式。\n"
        "2. 在菜单“录制/录制区域”中选择全屏、圈选区域或指定窗口。圈选区域时在冻结的屏幕上拖出一个矩形；"
        "指定窗口时按 Ctrl+K 后点击要录制的窗口。\n"
        "3. 按“录制”开始，再按一次停止；录制中可以暂停和继续。录制好的帧显示在“帧控制面板”中，按“播放”可以预览。\n"
        "快捷键：F4-截图；F2-录制（停止）；F3-暂停；Ctrl+Q-圈选录制区域。\n"
        "\n"
        "二、使用文件图片制作动画\n"
        "1. 用“帧操作/插入图片”或“添加图片”把图片文件加为帧。\n"
        "2. 用“文件/打开GIF动画”打开已有的GIF动画继续编辑，或用“分解GIF动画”取出其中的帧。\n"
        "3. 在画板上绘制后，用“帧操作/添加画板内容”（Ctrl+P）或“插入画板内容”（Ctrl+O）把画板内容加为帧。\n"
        "\n"
        "三、修改动画\n"
        "1. 在“帧控制面板”中选中一帧，它显示在画板的最底层，可以在上面绘制直线、箭头、矩形、椭圆、文字和图片。\n"
        "2. 按“修改当前帧”用画板内容替换选中的帧；在“选中帧延迟”中修改选中帧的延迟（毫秒）。\n"
        "3. 右击帧列表可以删除、移动、复制和颠倒帧，或清除连续相同帧。\n"
        "4. “特效”菜单可以加入雪花、动态显示图片、打字和变色文字效果。\n"
        "\n"
        "四、综合说明\n"
        "1. “文件/保存动画”可保存为GIF动画、AVI视频、SWF动画或自播放程序；未完成的作品可用“保存草稿”保存，以后用“打开草稿”继续。\n"
        "2. 程序的设置保存在程序文件夹中的 gifpz.ini 里。\n"
        "3. 录制时程序在自己的文件夹中建立临时帧文件，程序关闭时自动删除。\n");
}

UsageWindow::UsageWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("UsageWindow"));
    setWindowTitle(QStringLiteral("使用说明"));
    text_ = new PlainTextBox(usageText(), this);
    text_->setObjectName(QStringLiteral("编辑框1"));
    text_->move(0, 0);
    resize(547, 517);
}

void UsageWindow::resizeEvent(QResizeEvent* event)
{
    text_->resize(event->size());
}
