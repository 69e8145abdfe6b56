// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/properties_install.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/window_board_host.h"

#include <QActionGroup>
#include "board/board_widget.h"
#include "board/properties_panel.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

void styleTextBox(QPlainTextEdit* box, const CanvasFont& f, Colour colour)
{
    box->setFont(toQFont(f));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, QColor(toQRgb(colour)));
    box->setPalette(palette);
}

namespace {

QAction* panelItem(MainWindow& window)
{
    return window.menus().action(QStringLiteral("工具/属性面板"));
}

} // namespace

PropertiesLink::PropertiesLink(MainWindow& window) : QObject(&window), window_(window), board_(window.state().board) {}

void PropertiesLink::load()
{
    panel_ = new PropertiesPanel(board_, window_.state().core.settings.get(), &window_);
    QPlainTextEdit* box = window_.textBox();
    panel_->setTextBoxHook([box](const CanvasFont& font, Colour colour) { styleTextBox(box, font, colour); });
    QLabel* outline = window_.eraserLabel();
    panel_->setEraserSizeHook([outline](int w, int h) { outline->resize(w, h); });
    panel_->setOnClose([this] { panelItem(window_)->setChecked(false); });
    // A tool chosen before the panel was there shows its options now.
    panel_->showCornerControls(board_.tools.toolIndex == 4);
    panel_->showEraserControls(board_.tools.toolIndex == 10);
    panel_->showPickerControls(board_.tools.toolIndex == 11);
}

void PropertiesLink::toggle()
{
    QAction* item = panelItem(window_);
    if (item->isChecked()) {
        if (panel_)
            panel_->hide();
        item->setChecked(false);
        return;
    }
    if (!panel_)
        load();
    item->setChecked(true);
    place();
    panel_->show();
    // The panel's frame is known once it is shown (later still with some window managers).
    place();
    QTimer::singleShot(100, panel_, [this] { place(); });
}

void PropertiesLink::place()
{
    const QRect outer = window_.frameGeometry();
    int left = outer.left() - panel_->frameGeometry().width();
    // Where the screen has no room left of the window, the window and its other panels
    // make room (the panel would otherwise be out of sight or cover the toolbar).
    if (const QScreen* screen = window_.screen()) {
        const int shortfall = screen->availableGeometry().left() - left;
        if (shortfall > 0) {
            window_.moveWithPanels(QPoint(shortfall, 0));
            left += shortfall;
        }
    }
    panel_->move(left, outer.top());
}

void PropertiesLink::chooseFont()
{
    const Canvas& main = board_.canvases.mainBoard;
    const std::optional<FontChoice> chosen = chooseFont_(FontChoice{main.font(), main.textColour()}, &window_);
    if (!chosen)
        return;
    QPlainTextEdit* box = window_.textBox();
    applyChosenFont(PanelContext{board_, nullptr, [box](const CanvasFont& f, Colour c) { styleTextBox(box, f, c); }},
                    chosen->font, chosen->colour);
}

void PropertiesLink::fill()
{
    if (panel_)
        panel_->fill();
}

void PropertiesLink::showBoardSize()
{
    if (panel_)
        panel_->showBoardSize();
}

void PropertiesLink::showStyleOf(const ShapeRecord& shape)
{
    if (panel_)
        panel_->showStyleOf(shape);
}

void PropertiesLink::showPickedColour(quint32 colour)
{
    if (panel_)
        panel_->showPickedColour(Colour(colour));
}

void PropertiesLink::applyPickedColour()
{
    if (panel_)
        panel_->applyPickedColour();
}

void PropertiesLink::showCornerControls(bool shown)
{
    if (panel_)
        panel_->showCornerControls(shown);
}

bool PropertiesLink::cornerControlsShown() const
{
    return panel_ && panel_->cornerControlsShown();
}

void PropertiesLink::showPickerControls(bool shown)
{
    if (panel_)
        panel_->showPickerControls(shown);
}

bool PropertiesLink::pickerControlsShown() const
{
    return panel_ && panel_->pickerControlsShown();
}

void PropertiesLink::showEraserControls(bool shown)
{
    if (panel_)
        panel_->showEraserControls(shown);
}

void installProperties(MainWindow& window, WindowBoardHost& host)
{
    auto* link = new PropertiesLink(window);
    link->setObjectName(QStringLiteral("PropertiesLink"));
    host.setPropertiesLink(link);
    window.menus().setHandler(QStringLiteral("togglePropertiesPanel"), [link] { link->toggle(); });
    window.menus().setHandler(QStringLiteral("chooseFont"), [link] { link->chooseFont(); });

    // Whatever gives the board another size (a GIF or draft opened, a capture, a crop, a
    // drag of the handles), the size boxes show it.
    QObject::connect(window.board(), &BoardWidget::resizedToBoard, link, [link] { link->showBoardSize(); });

    // The outline shows where the eraser works; the board gets every mouse event under it.
    QLabel* outline = window.eraserLabel();
    outline->setFrameShape(QFrame::Box);
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline->move(0, 0);
}
