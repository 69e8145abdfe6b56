// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_board_host.h"

#include "board/board_widget.h"
#include "board/frame_crop.h"
#include "app/app_state.h"
#include "app/board_size_install.h"
#include "app/properties_install.h"
#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

WindowBoardHost::WindowBoardHost(MainWindow& window) : window_(window) {}

bool WindowBoardHost::textBoxVisible() const
{
    return !window_.textBox()->isHidden();
}

QRect WindowBoardHost::textBoxGeometry() const
{
    return window_.textBox()->geometry();
}

void WindowBoardHost::setTextBoxGeometry(const QRect& geometry)
{
    window_.textBox()->setGeometry(geometry.x(), geometry.y(), std::max(geometry.width(), 0),
                                   std::max(geometry.height(), 0));
}

QString WindowBoardHost::textBoxText() const
{
    return window_.textBox()->toPlainText();
}

void WindowBoardHost::setTextBoxText(const QString& text)
{
    window_.textBox()->setPlainText(text);
}

void WindowBoardHost::showTextBox()
{
    window_.textBox()->show();
}

void WindowBoardHost::hideTextBox()
{
    // A hidden box that kept the focus would take the keys meant for the window's
    // shortcuts (撤消, 复制, 粘贴): the board gets the focus back.
    QPlainTextEdit* box = window_.textBox();
    const bool hadFocus = box->hasFocus() || box->window()->focusWidget() == box;
    box->hide();
    if (hadFocus)
        window_.board()->setFocus(Qt::OtherFocusReason);
}

void WindowBoardHost::focusTextBox()
{
    window_.textBox()->setFocus(Qt::OtherFocusReason);
}

bool WindowBoardHost::askYesNo(const QString& question)
{
    return window_.state().core.prompts->askYesNo(question, QString(), PromptIcon::Question);
}

void WindowBoardHost::openBoardPopupMenu()
{
    if (QMenu* menu = window_.menus().popupMenu())
        menu->popup(QCursor::pos());
}

void WindowBoardHost::focusMainWindow()
{
    window_.activateWindow();
}

void WindowBoardHost::showToolChosen(int index)
{
    if (!tools_)
        return;
    const QList<QAction*> actions = tools_->actions();
    if (index >= 0 && index < actions.size())
        actions[index]->setChecked(true);
}

QPoint WindowBoardHost::boardScreenOrigin() const
{
    return window_.board()->mapToGlobal(QPoint(0, 0));
}

void WindowBoardHost::chooseEraser()
{
    window_.eraserLabel()->show();
    window_.eraserLabel()->raise();
    if (properties_)
        properties_->showEraserControls(true);
}

void WindowBoardHost::hideEraserControls()
{
    window_.eraserLabel()->hide();
    if (properties_)
        properties_->showEraserControls(false);
}

QPoint WindowBoardHost::pointerScreenPosition() const
{
    return QCursor::pos();
}

QRect WindowBoardHost::eraserOutline() const
{
    return window_.eraserLabel()->geometry();
}

void WindowBoardHost::moveEraserOutline(QPoint topLeft)
{
    window_.eraserLabel()->move(topLeft);
}

bool WindowBoardHost::propertiesPanelLoaded() const
{
    return properties_ && properties_->panel();
}

void WindowBoardHost::togglePropertiesPanel()
{
    if (properties_)
        properties_->toggle();
}

void WindowBoardHost::fillPropertiesPanel()
{
    if (properties_)
        properties_->fill();
}

void WindowBoardHost::showShapeStyleInPanel(const ShapeRecord& shape)
{
    if (properties_)
        properties_->showStyleOf(shape);
}

void WindowBoardHost::showPickedColour(quint32 colour)
{
    if (properties_)
        properties_->showPickedColour(colour);
}

bool WindowBoardHost::pickerArmed() const
{
    return window_.state().board.tools.options.pickerArmed;
}

void WindowBoardHost::applyPickedColour()
{
    if (properties_)
        properties_->applyPickedColour();
}

void WindowBoardHost::showRoundedCornerControls(bool shown)
{
    if (properties_)
        properties_->showCornerControls(shown);
}

bool WindowBoardHost::roundedCornerControlsShown() const
{
    return properties_ && properties_->cornerControlsShown();
}

void WindowBoardHost::showPickerControls(bool shown)
{
    if (properties_)
        properties_->showPickerControls(shown);
}

bool WindowBoardHost::pickerControlsShown() const
{
    return properties_ && properties_->pickerControlsShown();
}

bool WindowBoardHost::roundedCorners() const
{
    return window_.state().board.tools.options.roundedCorners;
}

void WindowBoardHost::hideResizeHandles()
{
    if (boardSize_)
        boardSize_->hideHandles();
}

bool WindowBoardHost::framesBusy()
{
    return framesBusyFor(window_.state().core);
}

void WindowBoardHost::cropFramesToBand(const Rect& band)
{
    AppState& state = window_.state();
    // Esc stops the crop while it runs, wherever the keyboard focus is in the program.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window_);
    escape->setContext(Qt::ApplicationShortcut);
    JobService& jobs = state.core.jobs;
    QObject::connect(escape, &QShortcut::activated, escape, [&jobs] { jobs.stop(); });
    const QPointer<QShortcut> guard(escape);
    if (!startFrameCrop(state.core, state.core, state.board.document, state.board.canvases, band,
                        state.board.canvases.mainBoard.backgroundColour(), [guard] {
                            if (guard)
                                guard->deleteLater();
                        }))
        delete escape;
}
