// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/add_picture.h"

#include "board/handles.h"
#include "codec/picture.h"
#include "core/file_helpers.h"
#include "platform/geometry.h"
#include "platform/log.h"
#include "platform/picture_limits.h"
#include "platform/prompts.h"
#include "platform/text_number.h"
#include "platform/whole_text_edits.h"
#include "platform/widgets.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

const QString kTopLeftColour = QStringLiteral("左上角色");

QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    return l;
}

} // namespace

bool addPictureShape(BoardState& board, const QByteArray& pictureBytes, int x, int y, int width, int height,
                     Colour transparentColour)
{
    ShapeRecord shape;
    shape.kind = kKindPicture;
    shape.picture = board.document.pictures.load(pictureBytes);
    if (shape.picture == 0)
        return false;
    const QSize size = board.document.pictures.size(shape.picture);
    const int w = width != 0 ? width : size.width();
    const int h = width != 0 ? height : size.height();
    shape.points = {QPoint(int(transparentColour), 0)};
    shape.rect = Rect{x, y, clampToInt32(qint64(x) + w), clampToInt32(qint64(y) + h)};
    board.canvases.mainBoard.drawPicture(*board.document.pictures.picture(shape.picture), x, y, w, h,
                                         transparentColour != 0 ? std::optional<Colour>(transparentColour)
                                                                : std::nullopt);
    board.document.addShape(shape, PictureHold::Adopt);
    notifyMainBoardChanged(board.canvases);
    drawSelectionHandles(board.overlay);
    return true;
}

Colour transparentColourFromText(const QString& text, const QByteArray& pictureBytes)
{
    if (text != kTopLeftColour)
        return Colour(quint32(textToInt(text)));
    QPoint origin;
    const std::optional<QImage> corner = decodePictureArea(pictureBytes, QRect(0, 0, 1, 1), origin);
    return corner ? fromQRgb(corner->pixel(0, 0)) : 0;
}

std::optional<QByteArray> readPictureFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxPictureFileBytes) {
        qCWarning(lcBoard) << "picture file not read (no regular file or too large):" << path;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(kMaxPictureFileBytes + 1);
    if (bytes.size() > kMaxPictureFileBytes)
        return std::nullopt;
    return bytes;
}

QString pictureTooLargeText(const QString& where, QSize size)
{
    if (!size.isValid()
        || (size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
            && qint64(size.width()) * size.height() <= kMaxPicturePixels))
        return {};
    return QStringLiteral("图片太大：%1（%2×%3）。图片最多 %4 像素，宽和高都不超过 %5。")
        .arg(where)
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPicturePixels)
        .arg(kMaxPictureSide);
}

namespace {

// Why the picture file at `path` was not added: too large a file or picture, or no picture.
QString notAddedText(const QString& path, const std::optional<QByteArray>& bytes)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxPictureFileBytes)
        return QStringLiteral("图片文件太大：%1。图片文件最大 %2MB。")
            .arg(path)
            .arg(kMaxPictureFileBytes / (1024 * 1024));
    if (bytes)
        if (const QString tooLarge = pictureTooLargeText(path, announcedPictureSize(*bytes)); !tooLarge.isEmpty())
            return tooLarge;
    return QStringLiteral("无法打开图片文件：%1").arg(path);
}

} // namespace

AddPictureDialog::AddPictureDialog(BoardState& board, CommonDialog& commonDialog, Prompts& prompts, QWidget* parent)
    : QDialog(parent), board_(board), commonDialog_(commonDialog), prompts_(prompts)
{
    setObjectName(QStringLiteral("AddPictureDialog"));
    setWindowTitle(QStringLiteral("加入图片"));
    setFixedSize(443, 368);
    label(this, QStringLiteral("图片路径："), 12, 16);
    path_ = placed(new QLineEdit(this), "编辑框1", 80, 12, 260, 22);
    browse_ = placed(new QPushButton(QStringLiteral("浏览..."), this), "按钮1", 350, 11, 80, 24);
    preview_ = placed(new QLabel(this), "图片框1", 12, 44, 418, 220);
    preview_->setFrameShape(QFrame::Box);
    preview_->setAlignment(Qt::AlignCenter);
    QLabel* sizeLabel = label(this, QStringLiteral("画出宽度：          高度"), 12, 274);
    sizeLabel->resize(sizeLabel->width(), 22);
    width_ = placed(new QLineEdit(this), "编辑框3", 74, 274, 40, 22);
    height_ = placed(new QLineEdit(this), "编辑框4", 154, 274, 50, 22);
    // Room for the largest picture's size.
    const QString largestSide = QString::number(kMaxPictureSide);
    boxInBlanks(sizeLabel, QStringLiteral("画出宽度："), width_, {largestSide});
    boxAfter(sizeLabel, height_);
    widenForTexts(height_, {largestSide});
    label(this, QStringLiteral("透明色："), 12, 310);
    transparency_ = placed(new QComboBox(this), "组合框1", 76, 306, 120, 22);
    transparency_->setEditable(true);
    transparency_->addItems({QStringLiteral("无"), kTopLeftColour});
    transparency_->setCurrentText(QStringLiteral("无"));
    colour_ = placed(new QPushButton(QStringLiteral("…"), this), "颜色选择器1", 200, 306, 30, 22);
    ok_ = placed(new QPushButton(QStringLiteral("确定"), this), "按钮_确定", 270, 330, 75, 26);
    cancel_ = placed(new QPushButton(QStringLiteral("取消"), this), "按钮3", 355, 330, 75, 26);
    // Enter presses 确定, wherever the focus is; 浏览... and the colour button are
    // pressed only by a click (or the space bar).
    ok_->setDefault(true);
    browse_->setAutoDefault(false);
    colour_->setAutoDefault(false);

    connect(browse_, &QPushButton::clicked, this, &AddPictureDialog::browse);
    connect(ok_, &QPushButton::clicked, this, &AddPictureDialog::add);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(colour_, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(Qt::white, this);
        if (chosen.isValid())
            colourChosen(fromQRgb(chosen.rgb()));
    });
}

void AddPictureDialog::browse()
{
    QString fileName;
    if (!commonDialog_.showFileDialog(FileDialogKind::open, kPictureFileFilter, fileName))
        return;
    path_->setText(fileName);
    const std::optional<QByteArray> bytes = readPictureFile(fileName);
    const std::optional<QImage> picture = bytes ? decodePicture(*bytes) : std::nullopt;
    if (!picture) {
        preview_->clear();
        width_->clear();
        height_->clear();
        return;
    }
    preview_->setPixmap(
        QPixmap::fromImage(picture->scaled(preview_->size().boundedTo(picture->size()), Qt::KeepAspectRatio)));
    width_->setText(QString::number(picture->width()));
    height_->setText(QString::number(picture->height()));
}

void AddPictureDialog::add()
{
    const QString path = path_->text();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const std::optional<QByteArray> bytes = readPictureFile(path);
        saveMainBoard(board_.canvases);
        const Colour transparent = bytes ? transparentColourFromText(transparency_->currentText(), *bytes) : 0;
        if (!bytes
            || !addPictureShape(board_, *bytes, 0, 0, textToInt(width_->text()), textToInt(height_->text()),
                                transparent))
            prompts_.message(notAddedText(path, bytes), QString(), PromptIcon::Warning);
    }
    accept();
}

void AddPictureDialog::colourChosen(Colour colour)
{
    transparency_->setCurrentText(QString::number(colour));
}
