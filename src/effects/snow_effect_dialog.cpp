// SPDX-License-Identifier: GPL-3.0-or-later
#include "effects/snow_effect_dialog.h"

#include "board/board_state.h"
#include "core/core_state.h"
#include "effects/effects_host.h"
#include "effects/effects_log.h"
#include "effects/snow_flakes.h"
#include "platform/text_number.h"
#include "platform/whole_text_edits.h"
#include "platform/widgets.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr Colour kWhite = 0xFFFFFF;
const QString kCustomFlake = QStringLiteral("自定义");

} // namespace

SnowPathBoard::SnowPathBoard(QWidget* parent)
    : QWidget(parent), canvas_(kSnowPathBoardSize.width(), kSnowPathBoardSize.height())
{
    setFixedSize(kSnowPathBoardSize);
    setCursor(Qt::CrossCursor);
}

void SnowPathBoard::clearBoard()
{
    canvas_.clear();
    update();
}

void SnowPathBoard::startSnowPath(QPoint at)
{
    last_ = at;
    drawing_ = true;
    if (canvas_.backgroundColour() != kWhite) {
        canvas_.setBackgroundColour(kWhite);
        clearBoard();
    }
}

void SnowPathBoard::drawSnowPath(QPoint to)
{
    if (!drawing_)
        return;
    canvas_.setPenColour(0);
    canvas_.drawLine(last_.x(), last_.y(), to.x(), to.y());
    last_ = to;
    update();
}

void SnowPathBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_.image());
}

void SnowPathBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        startSnowPath(event->position().toPoint());
}

void SnowPathBoard::mouseMoveEvent(QMouseEvent* event)
{
    drawSnowPath(event->position().toPoint());
}

void SnowPathBoard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endSnowPath();
}

SnowEffectDialog::SnowEffectDialog(EffectsHost& host)
    : EffectDialog(host, "SnowEffectDialog", QStringLiteral("动态显示图片效果添加"), QSize(413, 394))
{

    auto* group = placed(new QGroupBox(QStringLiteral("雪花设置"), this), "分组框1", 160, 8, 245, 250);
    auto* countLabel = placed(new QLabel(QStringLiteral("数量：       速度："), group), "标签1", 10, 22, 200, 20);
    count_ = placed(new QLineEdit(QStringLiteral("100"), group), "雪花数框", 45, 22, 50, 20);
    speed_ = placed(new QLineEdit(QStringLiteral("2"), group), "速度框", 150, 22, 40, 20);
    boxInBlanks(countLabel, QStringLiteral("数量："), count_, {QStringLiteral("10000")});
    boxAfter(countLabel, speed_);
    widenForTexts(speed_, {QStringLiteral("100")});
    auto* startLabel = placed(new QLabel(QStringLiteral("开始出现位置：      至"), group), "标签2", 10, 50, 200, 20);
    startMin_ = placed(new QLineEdit(QStringLiteral("-10"), group), "编辑框1", 95, 50, 40, 20);
    startMax_ = placed(new QLineEdit(QStringLiteral("100"), group), "编辑框2", 170, 50, 40, 20);
    boxInBlanks(startLabel, QStringLiteral("开始出现位置："), startMin_, {QStringLiteral("-1000")});
    boxAfter(startLabel, startMax_);
    widenForTexts(startMax_, {QStringLiteral("1000")});
    placed(new QLabel(QStringLiteral("类型："), group), "标签3", 10, 78, 40, 20);
    type_ = placed(new QComboBox(group), "雪花类型框", 50, 78, 100, 20);
    type_->addItems({QStringLiteral("类型1"), QStringLiteral("类型2"), QStringLiteral("类型3"), kCustomFlake});
    auto* smallestLabel =
        placed(new QLabel(QStringLiteral("最小宽度：       速度："), group), "标签4", 10, 106, 200, 20);
    smallest_ = placed(new QLineEdit(QStringLiteral("3"), group), "雪花大小框1", 75, 106, 50, 20);
    boxInBlanks(smallestLabel, QStringLiteral("最小宽度："), smallest_, {QStringLiteral("1000")});
    auto* largestLabel =
        placed(new QLabel(QStringLiteral("最大宽度：       速度："), group), "标签5", 10, 134, 200, 20);
    largest_ = placed(new QLineEdit(QStringLiteral("40"), group), "雪花大小框2", 75, 134, 50, 20);
    boxInBlanks(largestLabel, QStringLiteral("最大宽度："), largest_, {QStringLiteral("1000")});
    placed(new QLabel(QStringLiteral("透明色："), group), "标签6", 10, 162, 50, 20);
    transparency_ = placed(new QComboBox(group), "组合框1", 60, 162, 100, 20);
    transparency_->setEditable(true);
    transparency_->addItems({QStringLiteral("自动获取"), QStringLiteral("无")});
    transparentPicker_ = placed(new ColourPicker(group), "颜色选择器2", 165, 162, 40, 20);
    placed(new QLabel(QStringLiteral("(黑色为无透明)"), group), "标签7", 60, 190, 150, 20);

    placed(new QLabel(QStringLiteral("帧数："), this), "标签8", 170, 268, 40, 20);
    frames_ = placed(new QLineEdit(QStringLiteral("10"), this), "帧数框", 210, 268, 50, 20);
    auto* delayLabel = placed(new QLabel(QStringLiteral("延迟：        毫秒"), this), "标签9", 280, 268, 120, 20);
    delay_ = placed(new QLineEdit(QStringLiteral("100"), this), "延迟框", 315, 268, 45, 20);
    boxInBlanks(delayLabel, QStringLiteral("延迟："), delay_, {QStringLiteral("60000")});
    placed(new QLabel(QStringLiteral("插入位置："), this), "标签10", 170, 296, 60, 20);
    placement_ = makePlacementCombo(
        this, "组合框4", {PlacementMode::insertAfter, PlacementMode::layOver, PlacementMode::appendAtEnd}, 1, host);
    placement_->setGeometry(230, 296, 170, 20);
    placed(new QLabel(QStringLiteral("背景："), this), "标签11", 170, 324, 40, 20);
    background_ = placed(new ColourPicker(this), "颜色选择器1", 210, 324, 40, 20);
    background_->setColourSilently(host.canvases().mainBoard.backgroundColour());

    placed(new QLabel(QStringLiteral("绘画雪花路线：(可画多条,勿同时画)"), this), "标签12", 8, 8, 150, 40)
        ->setWordWrap(true);
    board_ = placed(new SnowPathBoard(this), "画板1", 10, 50, kSnowPathBoardSize.width(), kSnowPathBoardSize.height());
    keepPath_ = placed(new QPushButton(QStringLiteral("添加"), this), "按钮3", 10, 228, 65, 26);
    clear_ = placed(new QPushButton(QStringLiteral("清除"), this), "按钮4", 85, 228, 65, 26);

    placeAddAndCancel(110, 356, {type_, transparentPicker_, background_});

    // 雪花类型框 opens the chooser of a flake picture of one's own.
    frames_->installEventFilter(this);
    connect(type_, &QComboBox::activated, this, [this](int index) { chooseFlakeType(index); });
    connect(transparentPicker_, &ColourPicker::colourChanged, this,
            [this] { transparency_->setEditText(QString::number(transparentPicker_->colour())); });
    connect(keepPath_, &QPushButton::clicked, this, [this] { keepSnowPath(); });
    connect(clear_, &QPushButton::clicked, this, [this] { board_->clearBoard(); });
}

bool SnowEffectDialog::eventFilter(QObject* watched, QEvent* event)
{
    // clearFrameCountBox: a left press in 帧数框 empties it.
    if (watched == frames_ && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        frames_->clear();
    return QDialog::eventFilter(watched, event);
}

void SnowEffectDialog::chooseFlakeType(int index)
{
    if (type_->itemText(index) == kCustomFlake) {
        QString path;
        if (!host_.services().commonDialog->showFileDialog(FileDialogKind::open, kPictureFileFilter, path))
            path.clear();
        customFlakePath_ = path;
        return;
    }
    const QImage picture = builtinFlakePicture(index);
    if (picture.isNull())
        return;
    previewFlake(picture, fromQRgb(picture.pixel(0, 0)));
}

void SnowEffectDialog::previewFlake(const QImage& picture, Colour transparent)
{
    Canvas& canvas = board_->canvas();
    canvas.setBackgroundColour(0);
    canvas.clear();
    if (transparent != 0) {
        transparentPicker_->setColourSilently(transparent);
        canvas.drawPicture(picture, 50, 50, picture.width(), picture.height(), transparent);
    } else {
        canvas.drawPicture(picture, 50, 50, picture.width(), picture.height());
    }
    largest_->setText(QString::number(picture.width()));
    board_->changed();
}

void SnowEffectDialog::keepSnowPath()
{
    const SnowPath path = sampleSnowPath(board_->canvas().image(), textToInt(speed_->text()));
    if (path.isEmpty())
        qCWarning(lcEffects) << "nothing black was drawn at or below row" << speed_->text() << ": no path kept";
    else
        host_.effectsState().snowPaths.append(path);
    board_->clearBoard();
}

SnowRequest SnowEffectDialog::request() const
{
    SnowRequest r;
    r.flakeCount = count_->text();
    r.startMin = startMin_->text();
    r.startMax = startMax_->text();
    r.flakeType = type_->currentIndex();
    r.customFlakePath = customFlakePath_;
    r.transparency = transparency_->currentText();
    r.smallestWidth = smallest_->text();
    r.largestWidth = largest_->text();
    r.frames = frames_->text();
    r.delayMs = delay_->text();
    r.placement = placement_->currentText();
    r.background = background_->colour();
    return r;
}

bool SnowEffectDialog::startRun(const EffectEnded& ended)
{
    return addSnowEffect(
        host_, request(), [this] { addButton()->setText(QStringLiteral("添加中…")); }, ended);
}
