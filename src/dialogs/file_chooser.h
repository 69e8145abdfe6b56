// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own file chooser "选择文件对话框": places on the left, the current place
// with a drop-down folder tree, up and new-folder buttons, the file list with 32 × 32
// icons (several rows can be chosen, a row renamed in place, a pop-up to open, delete or
// rename it), a picture preview, the name box and the type box.
#pragma once

#include "dialogs/chooser_icons.h"
#include "dialogs/folder_listing.h"

#include <QDialog>

#include <functional>
#include <memory>

class Prompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTimer;
class QTreeWidgetItem;

// What the chooser asks of the program around it.
struct ChooserServices {
    ChooserPlaces places = ChooserPlaces::forUser();
    // Asks before a delete and says why a rename failed; none: nothing is deleted.
    Prompts* prompts = nullptr;
    // 打开: the desktop's default handler for the path.
    std::function<bool(const QString& path)> open;
    ChooserIconList::ThemeIcon themeIcon = ChooserIconList::defaultThemeIcon();
    // The folder listed first: the program's current folder when empty.
    QString startFolder;
    // The mounted volumes of the 我的电脑 view.
    std::function<std::vector<ChooserDrive>()> drives = chooserDrives;
};

class FileChooserDialog final : public QDialog {
    Q_OBJECT
public:
    // filterIndex: the type box's item to start with (-1: its first); lockFilter: the type
    // box stays disabled.
    FileChooserDialog(ChooserServices services, int filterIndex = -1, bool lockFilter = false);
    ~FileChooserDialog() override;

    // The chosen full paths joined by ";"; "" unless 确定 chose files.
    QString result() const { return result_; }

    // The commands, as the controls run them.
    void listPlace();                     // the current place into the file list
    void listRoots(bool driveView);       // rebuilds the tree; the drives or the start folder
    void goToPlace(const QString& place); // a place button or a tree item
    void upOne();                         // 图形按钮7
    void newFolder();                     // 图形按钮8
    void openRow(int row);                // double click
    void acceptChoice();                  // 确定
    void deleteCurrentRow();              // pop-up 删除
    void openCurrentRow();                // pop-up 打开
    void renameCurrentRow();              // pop-up 重命名
    // The end of an in-place edit of `row`: renames its entry; a refused or failed
    // rename keeps the old title and says why.
    void finishRename(int row, const QString& newName);

    QString place() const;
    QStringList rowTitles() const;
    int rowIcon(int row) const;
    QString rowTarget(int row) const;
    QTreeWidget* folderTree() const { return tree_; }
    QListWidget* fileList() const { return list_; }
    QMenu* rowMenu() const { return menu_; }
    // The preview and the name box follow the current row once events are let through.
    void showPreview();
    const ChooserIconList& icons() const { return *icons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fillRows(const std::vector<FolderEntry>& entries);
    int appendRow(const QString& title, const QString& target, bool folder, int icon);
    void addPathToFolderTree(const QString& path);
    void recordFolderStep(const QString& parent, const QString& title, const QString& path);
    QTreeWidgetItem* addTreeItem(QTreeWidgetItem* parent, const QString& text, const QString& path,
                                 FolderTreeIcon icon);
    QString filterText() const;
    void toggleTree();

    ChooserServices services_;
    std::unique_ptr<ChooserIconList> icons_;
    QString result_;
    QString renaming_; // the title of the row being edited, as it was

    QLineEdit* place_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* preview_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* previewTimer_ = nullptr;
};

// Opens the chooser modally and gives its result: the chosen full paths joined by ";",
// "" when it was cancelled or closed, or 确定 chose nothing.
QString openFileChooser(ChooserServices services, int filterIndex = -1, bool lockFilter = false);
