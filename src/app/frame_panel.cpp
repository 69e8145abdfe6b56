// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_panel.h"

#include "platform/widgets.h"

#include <QCloseEvent>
#include <algorithm>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

constexpr int kPanelWidth = 167;
constexpr int kStatusHeight = 20;

} // namespace

FramePanel::FramePanel(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FramePanel"));
    setWindowTitle(QStringLiteral("帧控制面板"));
    resize(kPanelWidth, 577);

    frameList_ = placed(new QTreeWidget(this), "帧列表框", 1, 1, 158, 471);
    frameList_->setColumnCount(3);
    frameList_->setHeaderLabels({QStringLiteral("帧序"), QStringLiteral("延迟"), QStringLiteral("标识")});
    frameList_->setColumnWidth(0, 50);
    frameList_->setColumnWidth(1, 50);
    frameList_->setColumnWidth(2, 53);
    frameList_->setRootIsDecorated(false);
    frameList_->setUniformRowHeights(true);
    frameList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frameList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frameList_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = buildPopupMenu())
            menu->popup(frameList_->viewport()->mapToGlobal(at));
    });
    connect(frameList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        emit currentRowChanged(item ? frameList_->indexOfTopLevelItem(item) : -1);
    });

    shapeBox_ = placed(new QFrame(this), "外形框1", 3, 472, 154, 85);
    shapeBox_->setFrameShape(QFrame::Box);
    placed(new QLabel(QStringLiteral("选中帧延迟："), shapeBox_), "标签4", 5, 10);
    delayBox_ = placed(new QLineEdit(QStringLiteral("100"), shapeBox_), "延迟框", 77, 9, 45, 18);
    placed(new QLabel(QStringLiteral("毫秒"), shapeBox_), "标签5", 125, 10);
    placed(new QLabel(QStringLiteral("增或减："), shapeBox_), "标签2", 6, 33);
    factorBox_ = placed(new QLineEdit(QStringLiteral("0"), shapeBox_), "延迟框1", 55, 32, 38, 18);
    placed(new QLabel(QStringLiteral("倍延迟"), shapeBox_), "标签3", 112, 33);
    // 延迟框1's spin button: two small arrows between the box and its label.
    spinUp_ = placed(new QToolButton(shapeBox_), "延迟框1上", 94, 32, 15, 9);
    spinUp_->setArrowType(Qt::UpArrow);
    spinDown_ = placed(new QToolButton(shapeBox_), "延迟框1下", 94, 41, 15, 9);
    spinDown_->setArrowType(Qt::DownArrow);
    connect(spinUp_, &QToolButton::clicked, this, [this] { emit factorSpun(true); });
    connect(spinDown_, &QToolButton::clicked, this, [this] { emit factorSpun(false); });
    connect(delayBox_, &QLineEdit::textEdited, this, &FramePanel::delayEdited);
    connect(factorBox_, &QLineEdit::textChanged, this, [this] { emit factorChanged(); });
    factorBox_->installEventFilter(this);
    replaceButton_ = placed(new QPushButton(QStringLiteral("修改当前帧"), shapeBox_), "按钮1", 41, 57, 71, 22);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("状态条1"));
    statusBar_->setSizeGripEnabled(false);
}

std::vector<int> FramePanel::selectedRows() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : frameList_->selectedItems())
        rows.push_back(frameList_->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int FramePanel::currentRow() const
{
    QTreeWidgetItem* item = frameList_->currentItem();
    return item ? frameList_->indexOfTopLevelItem(item) : -1;
}

void FramePanel::selectRow(int row)
{
    QTreeWidgetItem* item = frameList_->topLevelItem(row);
    if (!item)
        return;
    const bool already = frameList_->currentItem() == item;
    frameList_->setCurrentItem(item);
    frameList_->clearSelection();
    item->setSelected(true);
    // Making the current row current again says nothing by itself: announce it as a click would.
    if (already)
        emit currentRowChanged(row);
}

QMenu* FramePanel::buildPopupMenu()
{
    if (!popup_)
        return nullptr;
    // The list's menu repeats the given menu's items without their shortcuts.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* source : popup_->actions()) {
        if (source->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(source->text());
        item->setEnabled(source->isEnabled());
        item->setVisible(source->isVisible());
        connect(item, &QAction::triggered, source, &QAction::trigger);
    }
    return menu;
}

bool FramePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == factorBox_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit factorEnterPressed();
                return true; // swallowed
            }
        } else if (event->type() == QEvent::FocusOut) {
            emit factorFocusLost();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FramePanel::removeRow(int row)
{
    delete frameList_->takeTopLevelItem(row);
}

void FramePanel::removeRows(std::vector<int> rows)
{
    const int count = rowCount();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }), rows.end());
    if (rows.empty())
        return;
    std::vector<bool> gone(size_t(count), false);
    for (const int r : rows)
        gone[size_t(r)] = true;
    const int currentBefore = currentRow();
    const bool currentGone = currentBefore >= 0 && gone[size_t(currentBefore)];
    int currentAfter = -1;
    {
        // Taking rows out one by one costs a pass over the list (and a current-row
        // change) each: all rows go out at once and the kept ones come back at once.
        const QSignalBlocker quiet(frameList_);
        const QList<QTreeWidgetItem*> all = frameList_->invisibleRootItem()->takeChildren();
        QList<QTreeWidgetItem*> kept;
        kept.reserve(all.size() - qsizetype(rows.size()));
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (gone[size_t(i)]) {
                delete all[i];
                continue;
            }
            if (i == currentBefore)
                currentAfter = int(kept.size());
            kept.append(all[i]);
        }
        frameList_->addTopLevelItems(kept);
        if (currentGone && !kept.isEmpty())
            currentAfter = std::min(rows.front(), int(kept.size()) - 1);
        if (currentAfter >= 0)
            frameList_->setCurrentItem(kept[currentAfter], 0, QItemSelectionModel::NoUpdate);
    }
    if (currentGone)
        emit currentRowChanged(currentAfter);
}

void FramePanel::removeAllRows()
{
    frameList_->clear();
}

int FramePanel::rowCount() const
{
    return frameList_->topLevelItemCount();
}

void FramePanel::appendRow(const QString& number)
{
    frameList_->addTopLevelItem(new QTreeWidgetItem(QStringList{number}));
}

void FramePanel::setRow(int row, const QString& number, const QString& delay, const QString& mark)
{
    QTreeWidgetItem* item = frameList_->topLevelItem(row);
    if (!item)
        return;
    item->setText(0, number);
    item->setText(1, delay);
    item->setText(2, mark);
}

void FramePanel::removeLastRow()
{
    if (rowCount() > 0)
        removeRow(rowCount() - 1);
}

QString FramePanel::delayCell(int row) const
{
    QTreeWidgetItem* item = frameList_->topLevelItem(row);
    return item ? item->text(1) : QString();
}

void FramePanel::setDelayCell(int row, const QString& text)
{
    if (QTreeWidgetItem* item = frameList_->topLevelItem(row))
        item->setText(1, text);
}

void FramePanel::setStatusText(const QString& text)
{
    statusBar_->showMessage(text);
}

QString FramePanel::statusText() const
{
    return statusBar_->currentMessage();
}

void FramePanel::closeEvent(QCloseEvent* event)
{
    // The panel stays loaded; closing only hides it.
    event->ignore();
    hide();
    if (onClose_)
        onClose_();
}

void FramePanel::resizeEvent(QResizeEvent* event)
{
    const int clientHeight = event->size().height();
    frameList_->resize(frameList_->width(), std::max(0, clientHeight - 110));
    shapeBox_->move(shapeBox_->x(), clientHeight - 106);
    statusBar_->setGeometry(0, clientHeight - kStatusHeight, event->size().width(), kStatusHeight);
    if (event->size().width() != kPanelWidth)
        resize(kPanelWidth, clientHeight);
}
