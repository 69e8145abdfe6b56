// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/file_chooser.h"

#include "dialogs/chooser_files.h"
#include "platform/regex_extract.h"
#include "platform/entry_ops.h"
#include "platform/log.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

constexpr int kTargetRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;
constexpr int kTreePathRole = Qt::UserRole;

// The in-place edit of a row: the dialog renames the entry when the edit ends.
class RenameDelegate final : public QStyledItemDelegate {
public:
    RenameDelegate(FileChooserDialog* dialog, QString& oldName)
        : QStyledItemDelegate(dialog), dialog_(dialog), oldName_(oldName)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        oldName_ = index.data(Qt::DisplayRole).toString();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            dialog_->finishRename(index.row(), line->text());
    }

private:
    FileChooserDialog* dialog_;
    QString& oldName_;
};

QToolButton* placeButton(QWidget* parent, const char* name, const QString& caption, const QPixmap& picture, QRect at)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(caption);
    button->setIcon(picture);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setGeometry(at);
    return button;
}

QPixmap arrowPicture(bool up)
{
    QPixmap pixmap =
        ChooserIconList::treePicture(kTreeFolder).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return up ? pixmap : QPixmap();
}

} // namespace

FileChooserDialog::FileChooserDialog(ChooserServices services, int filterIndex, bool lockFilter)
    : services_(std::move(services)), icons_(std::make_unique<ChooserIconList>(services_.themeIcon))
{
    build();
    // Created: the start folder is listed and its path put into the tree.
    if (filterIndex >= 0 && filterIndex < typeBox_->count())
        typeBox_->setCurrentIndex(filterIndex);
    typeBox_->setEnabled(!lockFilter);
    connect(typeBox_, &QComboBox::currentIndexChanged, this, [this] {
        if (place() == kPlaceComputer)
            listRoots(true);
        else
            listPlace();
    });
    listRoots(false);
}

FileChooserDialog::~FileChooserDialog() = default;

void FileChooserDialog::build()
{
    setWindowTitle(QStringLiteral("选择文件对话框"));
    setObjectName(QStringLiteral("FileChooserDialog"));
    resize(744, 427);

    struct Place {
        const char* name;
        QString caption;
        QPixmap picture;
        int top;
        QString place;
    };
    const Place places[] = {
        {"图形按钮3", kPlaceComputer, ChooserIconList::treePicture(kTreeDisk), 45, kPlaceComputer},
        {"图形按钮4", kPlaceDocuments, ChooserIconList::treePicture(kTreeFolder), 102, kPlaceDocuments},
        {"图形按钮6", kPlaceDesktop, ChooserIconList::treePicture(kTreeDesktop), 159, kPlaceDesktop},
        {"图形按钮5", kPlaceNetwork, ChooserIconList::treePicture(kTreeNetwork), 216, kPlaceNetwork},
        {"图形按钮2", kPlaceRecent, icons_->picture(kIconDocument), 275, kPlaceRecent},
    };
    for (const Place& p : places) {
        QToolButton* button = placeButton(this, p.name, p.caption, p.picture, QRect(2, p.top, 87, 51));
        const QString target = p.place;
        connect(button, &QToolButton::clicked, this, [this, target] { goToPlace(target); });
    }

    auto* findLabel = new QLabel(QStringLiteral("查找目录："), this);
    findLabel->setObjectName(QStringLiteral("标签3"));
    findLabel->setGeometry(29, 11, 64, 24);
    auto* frame = new QLineEdit(this);
    frame->setObjectName(QStringLiteral("编辑框1"));
    frame->setGeometry(93, 11, 288, 24);
    frame->setReadOnly(true);
    frame->setFocusPolicy(Qt::NoFocus);
    place_ = new QLineEdit(QStringLiteral("*"), this);
    place_->setObjectName(QStringLiteral("目录显示框"));
    place_->setGeometry(96, 13, 265, 18);
    place_->setFrame(false);

    auto* treeButton = new QToolButton(this);
    treeButton->setObjectName(QStringLiteral("图形按钮1"));
    treeButton->setArrowType(Qt::DownArrow);
    treeButton->setGeometry(362, 13, 17, 20);
    connect(treeButton, &QToolButton::clicked, this, &FileChooserDialog::toggleTree);

    auto* upButton = new QToolButton(this);
    upButton->setObjectName(QStringLiteral("图形按钮7"));
    upButton->setIcon(arrowPicture(true));
    upButton->setText(QStringLiteral("↑"));
    upButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    upButton->setToolTip(QStringLiteral("向上一级"));
    upButton->setGeometry(388, 11, 30, 22);
    connect(upButton, &QToolButton::clicked, this, &FileChooserDialog::upOne);

    auto* newButton = new QToolButton(this);
    newButton->setObjectName(QStringLiteral("图形按钮8"));
    newButton->setIcon(ChooserIconList::treePicture(kTreeFolder));
    newButton->setText(QStringLiteral("+"));
    newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newButton->setToolTip(QStringLiteral("新建文件夹"));
    newButton->setGeometry(420, 9, 30, 22);
    connect(newButton, &QToolButton::clicked, this, &FileChooserDialog::newFolder);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("文件列表框"));
    list_->setGeometry(91, 41, 465, 287);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(32, 32));
    list_->setGridSize(QSize(88, 64));
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    list_->setItemDelegate(new RenameDelegate(this, renaming_));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click moves the current row before it extends the selection: the preview looks
    // once both have settled, so a row added with Ctrl leaves the picture as it was.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(0);
    connect(previewTimer_, &QTimer::timeout, this, &FileChooserDialog::showPreview);
    connect(list_, &QListWidget::currentRowChanged, previewTimer_, qOverload<>(&QTimer::start));
    connect(list_, &QListWidget::itemSelectionChanged, previewTimer_, qOverload<>(&QTimer::start));
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { openRow(list_->row(item)); });

    menu_ = new QMenu(QStringLiteral("文件"), this);
    menu_->setObjectName(QStringLiteral("文件"));
    connect(menu_->addAction(QStringLiteral("打开")), &QAction::triggered, this, &FileChooserDialog::openCurrentRow);
    connect(menu_->addAction(QStringLiteral("删除")), &QAction::triggered, this, &FileChooserDialog::deleteCurrentRow);
    connect(menu_->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
            &FileChooserDialog::renameCurrentRow);
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = list_->itemAt(at)) {
            if (!item->isSelected())
                list_->setCurrentItem(item);
            menu_->popup(list_->viewport()->mapToGlobal(at));
        }
    });

    // The drop-down tree lies over the file list while it shows.
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("目录列表框"));
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setGeometry(92, 34, 288, 6);
    tree_->hide();
    tree_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        tree_->hide();
        goToPlace(item->data(0, kTreePathRole).toString());
    });

    auto* previewLabel = new QLabel(QStringLiteral("预览："), this);
    previewLabel->setObjectName(QStringLiteral("标签4"));
    previewLabel->setGeometry(562, 8, 39, 16);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("图片框1"));
    preview_->setGeometry(560, 24, 176, 361);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    nameLabel_ = new QLabel(QStringLiteral("文件名："), this);
    nameLabel_->setObjectName(QStringLiteral("标签1"));
    nameLabel_->setGeometry(40, 333, 48, 24);
    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("文件名框"));
    nameBox_->setGeometry(91, 333, 301, 24);
    okButton_ = new QPushButton(QStringLiteral("确定"), this);
    okButton_->setObjectName(QStringLiteral("按钮1"));
    okButton_->setGeometry(401, 332, 68, 24);
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &FileChooserDialog::acceptChoice);
    typeLabel_ = new QLabel(QStringLiteral("类型："), this);
    typeLabel_->setObjectName(QStringLiteral("标签2"));
    typeLabel_->setGeometry(50, 365, 32, 20);
    typeBox_ = new QComboBox(this);
    typeBox_->setObjectName(QStringLiteral("扩展名框"));
    typeBox_->setGeometry(91, 363, 304, 20);
    typeBox_->addItems(chooserFilterItems());
    cancelButton_ = new QPushButton(QStringLiteral("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("按钮3"));
    cancelButton_->setGeometry(401, 361, 68, 24);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    tree_->raise();
}

QString FileChooserDialog::place() const
{
    return place_->text();
}

QString FileChooserDialog::filterText() const
{
    return typeBox_->currentIndex() <= 0 ? QString() : typeBox_->currentText();
}

QStringList FileChooserDialog::rowTitles() const
{
    QStringList titles;
    for (int row = 0; row < list_->count(); ++row)
        titles << list_->item(row)->text();
    return titles;
}

int FileChooserDialog::rowIcon(int row) const
{
    return list_->item(row)->data(kIconRole).toInt();
}

QString FileChooserDialog::rowTarget(int row) const
{
    return list_->item(row)->data(kTargetRole).toString();
}

int FileChooserDialog::appendRow(const QString& title, const QString& target, bool folder, int icon)
{
    auto* item = new QListWidgetItem(QIcon(icons_->picture(icon)), title);
    item->setData(kTargetRole, target);
    item->setData(kFolderRole, folder);
    item->setData(kIconRole, icon);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    list_->addItem(item);
    return list_->count() - 1;
}

void FileChooserDialog::fillRows(const std::vector<FolderEntry>& entries)
{
    list_->setUpdatesEnabled(false);
    for (const FolderEntry& entry : entries)
        appendRow(entry.name, entry.target, entry.folder, icons_->iconFor(entry.target, entry.folder));
    list_->setUpdatesEnabled(true);
}

void FileChooserDialog::listPlace()
{
    previewTimer_->stop();
    nameBox_->clear();
    list_->clear();
    const QString current = place();
    if (current == kPlaceComputer) {
        for (const ChooserDrive& drive : services_.drives())
            appendRow(drive.text, drive.text, true, drive.kind == 1 ? kIconDisk : kIconOptical);
        return;
    }
    if (current == kPlaceRecent) {
        QFile file(services_.places.recentList);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.read(16 * 1024 * 1024);
        fillRows(listRecentEntries(bytes, filterText()));
        return;
    }
    fillRows(listFolderEntries(chooserFolderPath(current, services_.places), filterText()));
}

QTreeWidgetItem* FileChooserDialog::addTreeItem(QTreeWidgetItem* parent, const QString& text, const QString& path,
                                                FolderTreeIcon icon)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, text);
    item->setData(0, kTreePathRole, path);
    item->setIcon(0, ChooserIconList::treePicture(icon));
    if (parent)
        parent->setExpanded(true);
    return item;
}

void FileChooserDialog::listRoots(bool driveView)
{
    tree_->clear();
    list_->clear();
    for (const ChooserDrive& drive : services_.drives())
        addTreeItem(nullptr, drive.text, drive.text, drive.kind == 2 ? kTreeOptical : kTreeDisk);
    addTreeItem(nullptr, kPlaceDesktop, kPlaceDesktop, kTreeDesktop);
    addTreeItem(nullptr, kPlaceNetwork, kPlaceNetwork, kTreeNetwork);
    if (driveView) {
        place_->setText(kPlaceComputer);
        listPlace();
        return;
    }
    place_->setText(services_.startFolder.isEmpty() ? QDir::currentPath() : services_.startFolder);
    listPlace();
    addPathToFolderTree(place());
}

void FileChooserDialog::addPathToFolderTree(const QString& path)
{
    // The drive whose mount point is the longest start of the path holds it.
    QTreeWidgetItem* drive = nullptr;
    qsizetype best = -1;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        QString root = item->data(0, kTreePathRole).toString();
        if (!root.startsWith(QLatin1Char('/')))
            continue;
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        if ((path + QLatin1Char('/')).startsWith(root) && root.size() > best) {
            best = root.size();
            drive = item;
        }
    }
    if (!drive)
        return;
    QStringList components;
    RegexRequest request;
    request.group = 1;
    request.allMatches = true;
    request.matches = &components;
    regexExtract(QStringLiteral("/([^/]+)"), path.mid(best - 1), request);
    QTreeWidgetItem* parent = drive;
    QString built = drive->data(0, kTreePathRole).toString();
    for (const QString& component : components) {
        built = QDir(built).filePath(component);
        parent = addTreeItem(parent, component, built, kTreeFolder);
    }
}

void FileChooserDialog::recordFolderStep(const QString& parentPath, const QString& title, const QString& path)
{
    QTreeWidgetItem* parent = nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, kTreePathRole).toString() == parentPath) {
            parent = *it;
            break;
        }
    if (parent) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->data(0, kTreePathRole).toString() == path)
                return;
    } else {
        for (int i = 0; i < tree_->topLevelItemCount(); ++i)
            if (tree_->topLevelItem(i)->data(0, kTreePathRole).toString() == path)
                return;
    }
    addTreeItem(parent, title, path, kTreeFolder);
}

void FileChooserDialog::goToPlace(const QString& target)
{
    if (target == kPlaceComputer) {
        listRoots(true);
        return;
    }
    QString shown = target;
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    place_->setText(shown);
    listPlace();
}

void FileChooserDialog::upOne()
{
    if (const std::optional<QString> up = upOneFolder(place()))
        goToPlace(*up);
}

void FileChooserDialog::newFolder()
{
    if (const std::optional<QString> name = createNewFolder(chooserFolderPath(place(), services_.places)))
        appendRow(*name, QDir(chooserFolderPath(place(), services_.places)).filePath(*name), true, kIconFolder);
}

void FileChooserDialog::openRow(int row)
{
    if (row < 0 || row >= list_->count())
        return;
    QListWidgetItem* item = list_->item(row);
    const QString current = place();
    if (current == kPlaceComputer) {
        goToPlace(item->data(kTargetRole).toString());
        return;
    }
    if (!item->data(kFolderRole).toBool()) {
        list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        showPreview(); // the name box, before 确定 looks at it
        acceptChoice();
        return;
    }
    const QString folder = chooserFolderPath(current, services_.places);
    if (folder.isEmpty())
        return;
    const QString path = folder + item->text();
    const bool placeIsFolder = current.startsWith(QLatin1Char('/'));
    if (placeIsFolder) {
        QString parentPath = folder;
        if (parentPath.size() > 1)
            parentPath.chop(1);
        recordFolderStep(parentPath, item->text(), path);
    }
    goToPlace(path);
}

void FileChooserDialog::acceptChoice()
{
    result_.clear();
    if (!nameBox_->text().isEmpty()) {
        // The rows' own paths in row order; each link is resolved on its own.
        QStringList listed;
        const QString folder = chooserFolderPath(place(), services_.places);
        for (int row = 0; row < list_->count(); ++row) {
            QListWidgetItem* item = list_->item(row);
            if (item->isSelected() && !item->data(kFolderRole).toBool())
                listed << (folder.isEmpty() ? item->data(kTargetRole).toString() : folder + item->text());
        }
        result_ = acceptedPaths(listed);
    }
    accept();
}

void FileChooserDialog::openCurrentRow()
{
    const int row = list_->currentRow();
    if (row < 0 || !services_.open)
        return;
    if (!services_.open(rowTarget(row)))
        qCWarning(lcFiles) << "no program opened" << rowTarget(row);
}

void FileChooserDialog::deleteCurrentRow()
{
    const int row = list_->currentRow();
    const QString folder = chooserFolderPath(place(), services_.places);
    if (row < 0 || folder.isEmpty() || !services_.prompts)
        return;
    const QString title = list_->item(row)->text();
    const QString path = folder + title;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    if (!services_.prompts->askYesNo(QStringLiteral("确定删除“%1”吗？").arg(title), QString(), PromptIcon::Question))
        return;
    if (removeEntry(path))
        delete list_->takeItem(row);
    else
        services_.prompts->message(QStringLiteral("无法删除“%1”").arg(title), QString(), PromptIcon::Warning);
}

void FileChooserDialog::renameCurrentRow()
{
    if (QListWidgetItem* item = list_->currentItem())
        list_->editItem(item);
}

void FileChooserDialog::finishRename(int row, const QString& newName)
{
    if (row < 0 || row >= list_->count())
        return;
    QListWidgetItem* item = list_->item(row);
    const QString oldName = item->text();
    const QString folder = chooserFolderPath(place(), services_.places);
    if (folder.isEmpty() || newName == oldName)
        return;
    const QString error = renameFolderEntry(folder, oldName, newName);
    if (!error.isEmpty()) {
        if (services_.prompts)
            services_.prompts->message(QStringLiteral("无法重命名“%1”：%2").arg(oldName, error), QString(),
                                       PromptIcon::Warning);
        return;
    }
    item->setText(newName);
    const QString target = folder + newName;
    const QFileInfo info(target);
    item->setData(kTargetRole, info.isSymLink() ? info.canonicalFilePath() : target);
}

void FileChooserDialog::showPreview()
{
    const int row = list_->currentRow();
    QListWidgetItem* item = row < 0 ? nullptr : list_->item(row);
    if (!item || place() == kPlaceComputer || item->data(kFolderRole).toBool()) {
        nameBox_->clear();
        preview_->clear();
        return;
    }
    const QString name = item->text();
    const int selected = int(list_->selectedItems().size());
    const bool previewed =
        QStringLiteral("GIF JPG BMP PNG ICO ").contains(name.right(3) + QLatin1Char(' '), Qt::CaseInsensitive);
    if (!previewed) {
        preview_->clear();
    } else if (selected < 2) {
        QImageReader reader(item->data(kTargetRole).toString());
        const QImage image = reader.read();
        if (image.isNull())
            preview_->clear();
        else
            preview_->setPixmap(
                QPixmap::fromImage(image.scaled(preview_->size().boundedTo(image.size()), Qt::KeepAspectRatio)));
    }
    nameBox_->setText(name);
}

void FileChooserDialog::toggleTree()
{
    if (tree_->isVisible()) {
        tree_->hide();
        return;
    }
    tree_->resize(tree_->width(), 400);
    tree_->show();
    tree_->raise();
    tree_->setFocus();
}

bool FileChooserDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::FocusOut)
        tree_->hide();
    return QDialog::eventFilter(watched, event);
}

void FileChooserDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    preview_->resize(std::max(0, w - 560), std::max(0, h - 24));
    list_->resize(list_->width(), std::max(0, h - 105));
    const int nameTop = h - 58;
    nameBox_->move(nameBox_->x(), nameTop);
    okButton_->move(okButton_->x(), nameTop);
    nameLabel_->move(nameLabel_->x(), nameTop);
    const int typeTop = nameTop + 30;
    typeBox_->move(typeBox_->x(), typeTop);
    typeLabel_->move(typeLabel_->x(), typeTop);
    cancelButton_->move(cancelButton_->x(), typeTop);
}

QString openFileChooser(ChooserServices services, int filterIndex, bool lockFilter)
{
    if (!services.open)
        services.open = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    FileChooserDialog dialog(std::move(services), filterIndex, lockFilter);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    return dialog.result();
}
