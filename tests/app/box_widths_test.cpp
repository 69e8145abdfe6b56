// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog and panel the program opens, walked on the real window: each edit box,
// combo box and spin box shows its whole text inside its contents rectangle, both the
// text it opens with (every item of a combo box) and the widest text its value may have.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/properties_panel.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/real_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <set>

namespace {

// The style options the widgets paint with (their own initStyleOption is protected).
struct LineEditOptions : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct ComboOptions : QComboBox {
    using QComboBox::initStyleOption;
};
struct SpinOptions : QSpinBox {
    using QSpinBox::initStyleOption;
    using QSpinBox::lineEdit;
};

// A line edit shows the whole text when its paint event needs not scroll it: the text
// and the cursor after it fit between its text margins, less its own margin of 2 on
// each side; the text then starts after that margin, inside the contents rectangle.
bool lineEditShows(const QLineEdit* edit, const QString& text, QString* why)
{
    QStyleOptionFrame option;
    void (QLineEdit::*init)(QStyleOptionFrame*) const = &LineEditOptions::initStyleOption;
    (edit->*init)(&option);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QRect inMargins = contents.marginsRemoved(edit->textMargins());
    const QFontMetrics metrics = edit->fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    const bool unscrolled = width + 1 <= inMargins.width() - 2 * 2;
    const int start = inMargins.x() + 2;
    const bool inside = start >= contents.x() && start + width <= contents.x() + contents.width();
    const bool fits = unscrolled && inside && metrics.height() <= contents.height();
    if (!fits && why)
        *why = QStringLiteral("\"%1\" (%2 wide, %3 high) in %4 × %5")
                   .arg(text)
                   .arg(width)
                   .arg(metrics.height())
                   .arg(contents.width())
                   .arg(contents.height());
    return fits;
}

// A combo box that is not editable draws its text in the edit field, one pixel in from
// each side.
bool comboShows(const QComboBox* combo, const QString& text, QString* why)
{
    if (combo->isEditable())
        return lineEditShows(combo->lineEdit(), text, why);
    QStyleOptionComboBox option;
    void (QComboBox::*init)(QStyleOptionComboBox*) const = &ComboOptions::initStyleOption;
    (combo->*init)(&option);
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics = combo->fontMetrics();
    const int room = field.width() - 2;
    const int needed = metrics.horizontalAdvance(text);
    const bool fits = needed <= room && metrics.height() <= field.height();
    if (!fits && why)
        *why = QStringLiteral("\"%1\" needs %2×%3, has %4×%5")
                   .arg(text)
                   .arg(needed)
                   .arg(metrics.height())
                   .arg(room)
                   .arg(field.height());
    return fits;
}

// The widest texts each box may show beyond the one it opens with (and a combo box's
// items), by window and control name. An empty list: a free text (a path, a name) that
// scrolls in its box.
using Widest = std::map<QString, QStringList>;

const Widest& widestTexts()
{
    const QString colour = QStringLiteral("16777215");
    static const Widest table = {
        // 属性设置: the bounds the panel clamps its numbers to.
        {"PropertiesPanel/画笔粗细框", {"1000"}},
        {"PropertiesPanel/画笔类型框", {}},
        {"PropertiesPanel/刷子类型框", {}},
        {"PropertiesPanel/绘画单位框", {}},
        {"PropertiesPanel/画出方式框", {}},
        {"PropertiesPanel/编辑框1", {"20000"}},
        {"PropertiesPanel/编辑框2", {"10000"}},
        {"PropertiesPanel/字体大小框", {"1000"}},
        {"PropertiesPanel/画板宽框", {"32767"}},
        {"PropertiesPanel/画板高框", {"32767"}},
        {"PropertiesPanel/编辑框3", {"32767"}},
        {"PropertiesPanel/编辑框4", {"32767"}},
        {"PropertiesPanel/编辑框_橡皮宽", {"2000"}},
        {"PropertiesPanel/编辑框_橡皮高", {"2000"}},
        {"PropertiesPanel/编辑框_颜色值", {colour}},
        // The frame panel: a delay in milliseconds, a factor such as -0.5.
        {"FramePanel/延迟框", {"60000"}},
        {"FramePanel/延迟框1", {"-1.5", "10.5"}},
        // The recording panel: frames per second or seconds per frame, a frame limit, MB.
        {"RecordingPanel/组合框_秒帧", {"1000", "60秒"}},
        {"RecordingPanel/组合框_帧数", {"10000"}},
        {"RecordingPanel/限大小", {"10240"}},
        {"RecordingPanel/录制格式框", {}},
        // 加入图片: a picture's size, a colour number.
        {"AddPictureDialog/编辑框1", {}},
        {"AddPictureDialog/编辑框3", {"32768"}},
        {"AddPictureDialog/编辑框4", {"32768"}},
        {"AddPictureDialog/组合框1", {colour}},
        // 保存动画: a loop count, the recording panel's rate.
        {"SaveAnimationDialog/保存格式框", {}},
        {"SaveAnimationDialog/次数框", {"65535"}},
        {"SaveAnimationDialog/帧频框", {"100", "60秒"}},
        // 设置: the keys.
        {"HotkeySettingsDialog/组合框_截图", {"Ctrl+F12", "Alt+F12"}},
        {"HotkeySettingsDialog/组合框_录制", {"Ctrl+F12", "Alt+F12"}},
        {"HotkeySettingsDialog/组合框_暂停", {"Ctrl+F12", "Alt+F12"}},
        {"HotkeySettingsDialog/组合框_圈选", {"Ctrl+F12", "Alt+F12"}},
        // 雪花效果.
        {"SnowEffectDialog/雪花数框", {"10000"}},
        {"SnowEffectDialog/速度框", {"100"}},
        {"SnowEffectDialog/编辑框1", {"-1000"}},
        {"SnowEffectDialog/编辑框2", {"1000"}},
        {"SnowEffectDialog/雪花类型框", {}},
        {"SnowEffectDialog/雪花大小框1", {"1000"}},
        {"SnowEffectDialog/雪花大小框2", {"1000"}},
        {"SnowEffectDialog/组合框1", {colour}},
        {"SnowEffectDialog/帧数框", {"1000"}},
        {"SnowEffectDialog/延迟框", {"60000"}},
        {"SnowEffectDialog/组合框4", {}},
        // 动态显示图片.
        {"PictureMotionEffectDialog/路径框", {}},
        {"PictureMotionEffectDialog/组合框1", {}},
        {"PictureMotionEffectDialog/帧数框", {"1000"}},
        {"PictureMotionEffectDialog/编辑框", {"60000"}},
        {"PictureMotionEffectDialog/组合框2", {}},
        {"PictureMotionEffectDialog/组合框3", {}},
        {"PictureMotionEffectDialog/编辑框X", {"-1000"}},
        {"PictureMotionEffectDialog/编辑框Y", {"-1000"}},
        // 打字效果.
        {"TypingEffectDialog/编辑框1", {"60000"}},
        {"TypingEffectDialog/字距框", {"-100"}},
        {"TypingEffectDialog/行距框", {"-100"}},
        {"TypingEffectDialog/大小框", {"1000"}},
        {"TypingEffectDialog/组合框1", {}},
        {"TypingEffectDialog/组合框2", {}},
        {"TypingEffectDialog/编辑框X", {"-1000"}},
        {"TypingEffectDialog/编辑框Y", {"-1000"}},
        // 变色文字.
        {"ColorTextEffectDialog/编辑框1", {"60000"}},
        {"ColorTextEffectDialog/大小框", {"1000"}},
        {"ColorTextEffectDialog/组合框1", {}},
        {"ColorTextEffectDialog/组合框2", {}},
        {"ColorTextEffectDialog/色值框", {colour}},
        {"ColorTextEffectDialog/编辑框X", {"-1000"}},
        {"ColorTextEffectDialog/编辑框Y", {"-1000"}},
        // The file chooser: places and names.
        {"FileChooserDialog/编辑框1", {}},
        {"FileChooserDialog/目录显示框", {}},
        {"FileChooserDialog/文件名框", {}},
        {"FileChooserDialog/扩展名框", {}},
    };
    return table;
}

struct BoxWidths : RealWindowTest {
    std::set<QString> walked; // the windows seen
    std::set<QString> boxes;  // the boxes checked

    void SetUp() override
    {
        answeringFileDialogs(*state);
        makeWindow(true);
    }

    // Every box of the window: its own text, its items and the widest texts of the table.
    void walk(QWidget* window)
    {
        ASSERT_NE(window, nullptr);
        const QString windowName = window->objectName();
        SCOPED_TRACE(windowName.toStdString());
        walked.insert(windowName);
        // Widgets of Qt's own dialogs (the font chooser inside 字体) are laid out by Qt.
        auto ours = [window](QWidget* w) {
            for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
                if (qobject_cast<QFontDialog*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QSpinBox*>(p)
                    || qobject_cast<QAbstractItemView*>(p))
                    return false;
            return true;
        };
        auto widest = [&](QWidget* w) -> const QStringList* {
            const QString key = windowName + QLatin1Char('/') + w->objectName();
            boxes.insert(key);
            const auto row = widestTexts().find(key);
            EXPECT_NE(row, widestTexts().end()) << key.toStdString() << " is not in the table";
            return row == widestTexts().end() ? nullptr : &row->second;
        };
        auto expectShown = [](const QString& key, const QString& text, bool shown, const QString& why) {
            EXPECT_TRUE(shown) << key.toStdString() << ": " << why.toStdString();
            (void)text;
        };
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (!ours(edit))
                continue;
            const QString key = windowName + QLatin1Char('/') + edit->objectName();
            const QStringList* more = widest(edit);
            QStringList texts{edit->text()};
            if (more)
                texts += *more;
            for (const QString& text : texts) {
                QString why;
                expectShown(key, text, lineEditShows(edit, text, &why), why);
            }
        }
        for (QComboBox* combo : window->findChildren<QComboBox*>()) {
            if (!ours(combo))
                continue;
            const QString key = windowName + QLatin1Char('/') + combo->objectName();
            const QStringList* more = widest(combo);
            QStringList texts{combo->currentText()};
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            if (more)
                texts += *more;
            for (const QString& text : texts) {
                QString why;
                expectShown(key, text, comboShows(combo, text, &why), why);
            }
        }
        for (QSpinBox* spin : window->findChildren<QSpinBox*>()) {
            if (!ours(spin))
                continue;
            const QString key = windowName + QLatin1Char('/') + spin->objectName();
            const QStringList* more = widest(spin);
            QLineEdit* edit = (spin->*(&SpinOptions::lineEdit))();
            QStringList texts{spin->text()};
            for (const int value : {spin->minimum(), spin->maximum()})
                texts << spin->prefix() + QString::number(value) + spin->suffix();
            if (more)
                texts += *more;
            for (const QString& text : texts) {
                QString why;
                expectShown(key, text, lineEditShows(edit, text, &why), why);
            }
        }
    }
    void trigger(const char* item) { window->menus().action(QString::fromUtf8(item))->trigger(); }
    // A modal window the menu item opens is walked and closed.
    void walkModal(const char* item)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = true;
            walk(modal);
            modal->close();
        });
        trigger(item);
        EXPECT_TRUE(seen) << item;
    }
    // A modeless window the menu item opens, by its class, is walked and closed.
    template <typename W>
    void walkModeless(const char* item, const char* name)
    {
        trigger(item);
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(name))
                shown = w;
        ASSERT_NE(shown, nullptr) << item;
        walk(shown);
        shown->close();
        QCoreApplication::processEvents();
    }
};

TEST_F(BoxWidths, EveryBoxShowsItsWholeTextInEveryWindow)
{
    window->toolBar()->findChild<QAction*>(QStringLiteral("工具条1/2"))->trigger();
    walk(window->findChild<PropertiesPanel*>());
    walk(window->framePanel());
    walk(window->recordingPanel());
    walkModal("文件/导入图片");
    walkModal("文件/保存动画");
    walkModal("工具/设置");
    walkModal("帧操作/添加图片");
    walkModal("格式/字体");
    walkModeless<QWidget>("文件/分解GIF动画", "DecomposeGifDialog");
    walkModeless<QWidget>("特效/雪花效果", "SnowEffectDialog");
    walkModeless<QWidget>("特效/动态显示图片", "PictureMotionEffectDialog");
    walkModeless<QWidget>("特效/打字效果", "TypingEffectDialog");
    walkModeless<QWidget>("特效/变色文字", "ColorTextEffectDialog");

    // Every row of the table belongs to a box that was walked.
    for (const auto& [key, texts] : widestTexts())
        EXPECT_TRUE(boxes.count(key)) << key.toStdString() << " was not found";
}

} // namespace
