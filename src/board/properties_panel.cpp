// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/properties_panel.h"

#include "board/board_size_asks.h"
#include "core/settings.h"
#include "platform/colour_picker.h"
#include "platform/text_number.h"
#include "platform/whole_text_edits.h"
#include "platform/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <type_traits>

namespace {

constexpr int kPanelWidth = 187;
constexpr int kPanelHeight = 577;

const char* const kPenTypes[] = {"空笔", "直线", "划线", "点线", "点划线", "双点画线", "内直线"};
const char* const kDrawingUnits[] = {"像素点", "0.1毫米", "0.01毫米", "0.01英寸", "0.001英寸", "1/1440英寸"};
const char* const kDrawModes[] = {"黑色", "非或笔",   "与非笔", "非复制笔", "与笔非", "反转",   "异或笔", "非与笔",
                                  "与笔", "非异或笔", "无操作", "或非笑",   "复制笔", "或笔非", "或笔",   "白色"};
const char* const kBrushTypes[] = {
    "空刷子",     "颜色刷子",   "右斜线",   "直交叉线", "斜交叉线",     "左斜线",       "横线",         "竖线",
    "5%色点",     "10%色点",    "20%色点",  "25%色点",  "30%色点",      "40%色点",      "50%色点",      "60%色点",
    "70%色点",    "75%色点",    "80%色点",  "90%色点",  "浅色上对角线", "浅色下对角线", "深色上对角线", "深色下对角线",
    "宽上对角线", "宽下对角线", "浅色竖线", "浅色横线", "窄竖线",       "窄横线",       "深色竖线",     "深色横线",
    "上对角虚线", "下对角虚线", "横虚线",   "竖虚线",   "小纸屑",       "大纸屑",       "之字形",       "波浪线",
    "对角砖形",   "横向砖形",   "纺织物",   "方格呢",   "草皮",         "虚格线",       "点式菱形",     "瓦形",
    "棚架",       "球体",       "小网络",   "大网络",   "小棋盘",       "大棋盘",       "空心菱形",     "实心菱形"};

static_assert(std::size(kPenTypes) == kPenTypeCount);
static_assert(std::size(kDrawingUnits) == kDrawingUnitCount);
static_assert(std::size(kDrawModes) == kDrawModeCount);
static_assert(std::size(kBrushTypes) == kBrushTypeCount);

struct PickerRow {
    PickerTag tag;
    const char* name;
};
const PickerRow kPickers[] = {
    {PickerTag::Pen, "颜色器_画笔色"},        {PickerTag::Brush, "颜色器_刷子色"},
    {PickerTag::Spray, "颜色器_喷枪"},        {PickerTag::Text, "颜色器_字体色"},
    {PickerTag::TextBack, "颜色器_字体背景"}, {PickerTag::Background, "颜色器_背景色"},
};

// One row of a group: its label on the left, the control on the right. A combo box
// starts closer to its label, for the room its longest items need.
template <typename W>
W* row(QWidget* group, W* control, const char* name, const char* caption, int y)
{
    (new QLabel(QString::fromUtf8(caption), group))->setGeometry(8, y + 3, 66, 18);
    if constexpr (std::is_same_v<W, QComboBox>)
        placed(control, name, 70, y, 104, 22);
    else
        placed(control, name, 76, y, 96, 22);
    control->setParent(group);
    return control;
}

QComboBox* combo(const char* const* items, int count, int chosen)
{
    auto* box = new QComboBox;
    for (int i = 0; i < count; ++i)
        box->addItem(QString::fromUtf8(items[i]));
    box->setCurrentIndex(chosen);
    return box;
}

QLineEdit* edit(const char* text = "")
{
    return new QLineEdit(QString::fromUtf8(text));
}

QString decimal(qint64 value)
{
    return QString::number(value);
}

} // namespace

PropertiesPanel::PropertiesPanel(BoardState& board, Settings* settings, QWidget* parent)
    : QWidget(parent, Qt::Tool), board_(board), settings_(settings)
{
    setObjectName(QStringLiteral("PropertiesPanel"));
    setWindowTitle(QStringLiteral("属性设置"));
    setFixedSize(kPanelWidth, kPanelHeight);
    board_.tools.options.panelReady = false;
    createControls();
    connectControls();

    auto setting = [settings](const char* key, const char* defaultText) {
        return settings ? settings->readDrawingSetting(QString::fromUtf8(key), QString::fromUtf8(defaultText))
                        : QString::fromUtf8(defaultText);
    };
    sprayRange_->setText(setting(kKeySprayRange, "10"));
    sprayRate_->setText(setting(kKeySpraySpeed, "50"));
    const Colour spray = Colour(textToInt(setting(kKeySprayColour, ""))) & 0xFFFFFF;
    picker(PickerTag::Spray)->setColour(spray);
    board_.tools.options.sprayColour = spray;
    cornerWidth_->setText(decimal(board_.tools.cornerWidth));
    cornerHeight_->setText(decimal(board_.tools.cornerHeight));
    rounded_->setChecked(board_.tools.options.roundedCorners);
    fill();
    showCornerControls(false);
    showEraserControls(false);
    showPickerControls(false);
}

void PropertiesPanel::createControls()
{
    auto* drawing = placed(new QGroupBox(QStringLiteral("绘画"), this), "绘画", 4, 2, 179, 266);
    pickers_[0] = row(drawing, new ColourPicker, "颜色器_画笔色", "画笔颜色：", 18);
    penWidth_ = row(drawing, edit(), "画笔粗细框", "画笔粗细：", 42);
    penType_ = row(drawing, combo(kPenTypes, kPenTypeCount, 1), "画笔类型框", "画笔类型：", 66);
    pickers_[1] = row(drawing, new ColourPicker, "颜色器_刷子色", "刷子颜色：", 90);
    brushType_ = row(drawing, combo(kBrushTypes, kBrushTypeCount, 1), "刷子类型框", "刷子类型：", 114);
    drawingUnit_ = row(drawing, combo(kDrawingUnits, kDrawingUnitCount, 0), "绘画单位框", "绘画单位：", 138);
    drawMode_ = row(drawing, combo(kDrawModes, kDrawModeCount, kDrawModeCopyPen), "画出方式框", "画出方式：", 162);
    pickers_[2] = row(drawing, new ColourPicker, "颜色器_喷枪", "喷枪颜色：", 186);
    sprayRange_ = row(drawing, edit(), "编辑框1", "喷射范围：", 210);
    sprayRate_ = row(drawing, edit(), "编辑框2", "喷射速度：", 234);

    auto* text = placed(new QGroupBox(QStringLiteral("文本"), this), "文本", 4, 270, 179, 96);
    pickers_[3] = row(text, new ColourPicker, "颜色器_字体色", "字体颜色：", 18);
    pickers_[4] = row(text, new ColourPicker, "颜色器_字体背景", "文本背景：", 42);
    fontSize_ = row(text, edit("9"), "字体大小框", "字体大小：", 66);

    auto* boardGroup = placed(new QGroupBox(QStringLiteral("画板"), this), "画板", 4, 368, 179, 96);
    pickers_[5] = row(boardGroup, new ColourPicker, "颜色器_背景色", "背景颜色：", 18);
    boardWidth_ = row(boardGroup, edit(), "画板宽框", "画板宽度：", 42);
    boardHeight_ = row(boardGroup, edit(), "画板高框", "画板高度：", 66);

    // The tool options: each tool shows its own in the same place.
    auto* options = placed(new QGroupBox(this), "工具选项", 4, 466, 179, 106);
    rounded_ = placed(new QCheckBox(QStringLiteral("圆角矩形"), options), "选择框_圆角矩", 8, 10, 160, 22);
    // Width and height one under the other: side by side the boxes would be too narrow
    // for the largest corner. The eraser's row below shows only with the eraser.
    const QString largestCorner = decimal(kMaxCornerSize);
    cornerLabel_ = placed(new QLabel(QStringLiteral("圆角宽度："), options), "标签4", 8, 34, 66, 22);
    cornerWidth_ = placed(edit(), "编辑框3", 74, 34, 36, 22);
    cornerWidth_->setParent(options);
    widenForTexts(cornerWidth_, {largestCorner});
    cornerHeightLabel_ = placed(new QLabel(QStringLiteral("高度"), options), "标签5", 8, 60, 66, 22);
    cornerHeight_ = placed(edit(), "编辑框4", 74, 60, 36, 22);
    cornerHeight_->setParent(options);
    widenForTexts(cornerHeight_, {largestCorner});

    const QString largestEraser = decimal(kMaxEraserSide);
    eraserLabel_ = placed(new QLabel(QStringLiteral("橡皮:宽        高"), options), "标签12", 8, 70, 160, 22);
    eraserWidth_ = placed(edit("10"), "编辑框_橡皮宽", 46, 70, 28, 22);
    eraserWidth_->setParent(options);
    boxInBlanks(eraserLabel_, QStringLiteral("橡皮:宽"), eraserWidth_, {largestEraser});
    eraserHeight_ = placed(edit("10"), "编辑框_橡皮高", 96, 70, 40, 22);
    eraserHeight_->setParent(options);
    boxAfter(eraserLabel_, eraserHeight_);
    widenForTexts(eraserHeight_, {largestEraser});

    colourShown_ = placed(new QLabel(options), "标签_颜色指示", 8, 10, 40, 22);
    colourShown_->setAutoFillBackground(true);
    colourShown_->setFrameShape(QFrame::Box);
    colourValue_ = placed(edit(), "编辑框_颜色值", 56, 10, 112, 22);
    colourValue_->setParent(options);
    for (QWidget* w : options->findChildren<QWidget*>())
        w->show();
}

void PropertiesPanel::connectControls()
{
    for (const PickerRow& p : kPickers) {
        ColourPicker* control = picker(p.tag);
        const PickerTag tag = p.tag;
        connect(control, &QPushButton::pressed, this, [this, tag] { pressPicker(board_.tools.options, tag); });
        connect(control, &ColourPicker::colourChanged, this, [this, tag] {
            // The spray gun reads its colour from the picker, whatever the panel's state.
            if (tag == PickerTag::Spray)
                board_.tools.options.sprayColour = picker(tag)->colour();
            onPickerColorChanged(tag);
        });
    }
    auto style = [this](QComboBox* box, StyleControl control) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, control](int index) {
            if (index >= 0)
                changeStyle(context(), control, index);
        });
    };
    style(penType_, StyleControl::PenType);
    style(brushType_, StyleControl::BrushType);
    style(drawingUnit_, StyleControl::DrawingUnit);
    style(drawMode_, StyleControl::DrawMode);
    connect(penWidth_, &QLineEdit::textChanged, this,
            [this](const QString& t) { changeStyle(context(), StyleControl::PenWidth, 0, t); });
    connect(fontSize_, &QLineEdit::textChanged, this, [this](const QString& t) { changeFontSize(context(), t); });
    connect(sprayRange_, &QLineEdit::textChanged, this, [this](const QString& t) { setSprayRange(context(), t); });
    connect(sprayRate_, &QLineEdit::textChanged, this, [this](const QString& t) { setSprayRate(context(), t); });
    connect(eraserWidth_, &QLineEdit::textChanged, this, [this] { applyEraserSize(); });
    connect(eraserHeight_, &QLineEdit::textChanged, this, [this] { applyEraserSize(); });
    connect(rounded_, &QCheckBox::clicked, this,
            [this] { board_.tools.options.roundedCorners = rounded_->isChecked(); });
    connect(cornerWidth_, &QLineEdit::textChanged, this, [this](const QString& t) { setCornerWidth(board_.tools, t); });
    connect(cornerHeight_, &QLineEdit::textChanged, this,
            [this](const QString& t) { setCornerHeight(board_.tools, t); });
    // The other side is the one asked for last, when the board has not taken it yet.
    connect(boardWidth_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (board_.tools.options.panelReady)
            askBoardSize(board_.canvases, textToInt(t), wantedBoardSize(board_.canvases).height());
    });
    connect(boardHeight_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (board_.tools.options.panelReady)
            askBoardSize(board_.canvases, wantedBoardSize(board_.canvases).width(), textToInt(t));
    });
}

void PropertiesPanel::setTextBoxHook(std::function<void(const CanvasFont&, Colour)> hook)
{
    textBox_ = std::move(hook);
}

void PropertiesPanel::setEraserSizeHook(std::function<void(int, int)> hook)
{
    eraserSize_ = std::move(hook);
    applyEraserSize();
}

PanelContext PropertiesPanel::context()
{
    return PanelContext{board_, settings_, textBox_};
}

void PropertiesPanel::onPickerColorChanged(PickerTag raisedBy)
{
    if (!board_.tools.options.panelReady)
        return;
    const PickerTag tag = resolvePickerTag(board_.tools.options, raisedBy);
    changePickerColour(context(), tag, picker(tag)->colour());
}

void PropertiesPanel::applyEraserSize()
{
    if (eraserSize_)
        eraserSize_(eraserSide(eraserWidth_->text()), eraserSide(eraserHeight_->text()));
}

QSize PropertiesPanel::eraserSize() const
{
    return QSize(eraserSide(eraserWidth_->text()), eraserSide(eraserHeight_->text()));
}

void PropertiesPanel::fill()
{
    // Only a mirror of the board: nothing of it goes back to the board or the settings
    // (the two size boxes one after the other would resize the board twice).
    const bool ready = std::exchange(board_.tools.options.panelReady, false);
    const PanelValues v = panelValues(board_.canvases);
    boardWidth_->setText(decimal(v.boardWidth));
    boardHeight_->setText(decimal(v.boardHeight));
    picker(PickerTag::Pen)->setColour(v.penColour);
    picker(PickerTag::Brush)->setColour(v.brushColour);
    picker(PickerTag::Text)->setColour(v.textColour);
    picker(PickerTag::Background)->setColour(v.backgroundColour);
    fontSize_->setText(decimal(v.fontSize));
    penWidth_->setText(decimal(v.penWidth));
    penType_->setCurrentIndex(v.penType);
    brushType_->setCurrentIndex(v.brushType);
    picker(PickerTag::TextBack)->setColour(v.textBackColour);
    board_.tools.options.panelReady = ready;
}

void PropertiesPanel::showBoardSize()
{
    const bool ready = std::exchange(board_.tools.options.panelReady, false);
    const auto follow = [](QLineEdit* box, int side) {
        if (std::clamp(textToInt(box->text()), 1, kMaxBoardSide) != side)
            box->setText(decimal(side));
    };
    follow(boardWidth_, board_.canvases.mainBoard.width());
    follow(boardHeight_, board_.canvases.mainBoard.height());
    board_.tools.options.panelReady = ready;
}

void PropertiesPanel::showStyleOf(const ShapeRecord& shape)
{
    if (shape.kind == kKindPicture)
        return;
    const bool ready = std::exchange(board_.tools.options.panelReady, false);
    const StyleRecord& s = shape.style;
    if (shape.kind != kKindText) {
        drawingUnit_->setCurrentIndex(s.drawingUnit);
        penType_->setCurrentIndex(s.penType);
        brushType_->setCurrentIndex(s.brushType);
        drawMode_->setCurrentIndex(s.drawMode);
        picker(PickerTag::Pen)->setColour(Colour(s.penColor));
        penWidth_->setText(decimal(s.penWidth));
        picker(PickerTag::Brush)->setColour(Colour(s.brushColor));
    } else {
        picker(PickerTag::Text)->setColour(Colour(s.textColor));
        picker(PickerTag::TextBack)->setColour(Colour(s.textBackColor));
        fontSize_->setText(decimal(s.font.size));
    }
    board_.tools.options.panelReady = ready;
}

void PropertiesPanel::showPickedColour(Colour colour)
{
    QPalette palette = colourShown_->palette();
    palette.setColor(QPalette::Window, QColor(toQRgb(colour)));
    colourShown_->setPalette(palette);
    // The text is the colour as the label shows it.
    colourValue_->setText(decimal(fromQRgb(colourShown_->palette().color(QPalette::Window).rgb())));
}

void PropertiesPanel::applyPickedColour()
{
    ToolOptions& options = board_.tools.options;
    ColourPicker* target = picker(options.pickerControl);
    if (!target)
        return;
    target->setColourSilently(Colour(textToInt(colourValue_->text())));
    options.pickerTag = options.pickerControl;
    if (options.pickerTag == PickerTag::Spray)
        options.sprayColour = target->colour();
    onPickerColorChanged(options.pickerTag);
}

void PropertiesPanel::showCornerControls(bool shown)
{
    for (QWidget* w :
         {static_cast<QWidget*>(rounded_), static_cast<QWidget*>(cornerLabel_), static_cast<QWidget*>(cornerWidth_),
          static_cast<QWidget*>(cornerHeight_), static_cast<QWidget*>(cornerHeightLabel_)})
        w->setVisible(shown);
}

bool PropertiesPanel::cornerControlsShown() const
{
    return !rounded_->isHidden();
}

void PropertiesPanel::showEraserControls(bool shown)
{
    for (QWidget* w : {static_cast<QWidget*>(eraserLabel_), static_cast<QWidget*>(eraserWidth_),
                       static_cast<QWidget*>(eraserHeight_)})
        w->setVisible(shown);
}

void PropertiesPanel::showPickerControls(bool shown)
{
    colourShown_->setVisible(shown);
    colourValue_->setVisible(shown);
}

bool PropertiesPanel::pickerControlsShown() const
{
    return !colourShown_->isHidden();
}

ColourPicker* PropertiesPanel::picker(PickerTag tag) const
{
    const int i = int(tag) - 1;
    return i >= 0 && i < 6 ? pickers_[i] : nullptr;
}

void PropertiesPanel::closeEvent(QCloseEvent* event)
{
    // The panel stays loaded: closing only hides it.
    event->ignore();
    hide();
    if (onClose_)
        onClose_();
}

void PropertiesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        board_.tools.options.panelReady = true;
    }
}
