// SPDX-License-Identifier: GPL-3.0-or-later
// PropertiesPanel "属性设置": the tool window where the drawing style, the spray gun, the
// eraser, rounded corners, the colour pick and the board's colour and size are set. Its
// controls route to board/properties.h; the panel only mirrors the board.
#pragma once

#include "board/properties.h"

#include <QWidget>

#include <functional>

class ColourPicker;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class PropertiesPanel final : public QWidget {
    Q_OBJECT
public:
    // Fills itself from the settings and the board (onPropertiesPanelCreated).
    PropertiesPanel(BoardState& board, Settings* settings, QWidget* parent);

    // 文字框 takes the board's font and text colour.
    void setTextBoxHook(std::function<void(const CanvasFont&, Colour)> hook);
    // The eraser outline takes a width and height.
    void setEraserSizeHook(std::function<void(int width, int height)> hook);
    // The close box only hides the panel; this runs then.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // The board's values into the panel (fillPropertiesPanel).
    void fill();
    // The board's size into 画板宽框 and 画板高框, wherever it came from; a box whose
    // text already gives that size (once clamped) keeps the text as typed.
    void showBoardSize();
    // A selected shape's style into the panel, its kind deciding which controls.
    void showStyleOf(const ShapeRecord& shape);
    // The colour under the pointer with 取色.
    void showPickedColour(Colour colour);
    // The armed picker takes the colour shown in 编辑框_颜色值.
    void applyPickedColour();

    // The tool options of the uncaptioned group.
    void showCornerControls(bool shown);
    bool cornerControlsShown() const;
    void showEraserControls(bool shown);
    void showPickerControls(bool shown);
    bool pickerControlsShown() const;
    QSize eraserSize() const;

    ColourPicker* picker(PickerTag tag) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PanelContext context();
    void createControls();
    void connectControls();
    void onPickerColorChanged(PickerTag raisedBy);
    void applyEraserSize();

    BoardState& board_;
    Settings* settings_;
    std::function<void(const CanvasFont&, Colour)> textBox_;
    std::function<void(int, int)> eraserSize_;
    std::function<void()> onClose_;

    ColourPicker* pickers_[6] = {};
    QLineEdit* penWidth_ = nullptr;
    QComboBox* penType_ = nullptr;
    QComboBox* brushType_ = nullptr;
    QComboBox* drawingUnit_ = nullptr;
    QComboBox* drawMode_ = nullptr;
    QLineEdit* sprayRange_ = nullptr;
    QLineEdit* sprayRate_ = nullptr;
    QLineEdit* fontSize_ = nullptr;
    QLineEdit* boardWidth_ = nullptr;
    QLineEdit* boardHeight_ = nullptr;
    QCheckBox* rounded_ = nullptr;
    QLabel* cornerLabel_ = nullptr;
    QLabel* cornerHeightLabel_ = nullptr;
    QLineEdit* cornerWidth_ = nullptr;
    QLineEdit* cornerHeight_ = nullptr;
    QLabel* eraserLabel_ = nullptr;
    QLineEdit* eraserWidth_ = nullptr;
    QLineEdit* eraserHeight_ = nullptr;
    QLabel* colourShown_ = nullptr;
    QLineEdit* colourValue_ = nullptr;
    bool shownOnce_ = false;
};
