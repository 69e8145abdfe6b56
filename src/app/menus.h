// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menus in one table: menu bar menus, their items in order, the
// hidden pop-up menu of the board, shortcuts, check marks and the operation each runs.
// The items that open the effects' windows come from the effects' own table.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

struct MenuItemEntry {
    const char* menu;      // "文件" … "帮助", "弹出" for the board's pop-up menu
    const char* submenu;   // "" or the submenu's caption ("录制区域")
    const char* caption;   // "-" for a separator
    const char* shortcut;  // "" or a key sequence ("Ctrl+Z", "Del")
    bool checked;          // check mark at start-up
    const char* operation; // the operation's name; "" for separators
    bool checkable;
};

// Every item, in menu order.
const std::vector<MenuItemEntry>& mainMenuItems();
// The menus of the menu bar, in order (the pop-up menu "弹出" is not among them).
const std::vector<const char*>& mainMenuTitles();

// The built menus. Actions are found by "menu/caption" or "menu/submenu/caption" (the
// caption as in the table, before the start-up renames any).
class MainMenus {
public:
    // Builds the menu bar's menus and the hidden pop-up menu.
    void build(QMenuBar* bar, QWidget* owner);
    QAction* action(const QString& path) const;
    QMenu* popupMenu() const { return popup_; }
    QMenu* menu(const QString& title) const { return menus_.value(title); }
    // Connects every item of an operation to a handler and enables it; items whose
    // operation has no handler stay disabled.
    void setHandler(const QString& operation, std::function<void()> handler);
    // Operations that have no handler yet.
    QStringList operationsWithoutHandler() const;

private:
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    std::vector<std::pair<QString, QAction*>> byOperation_;
    QMenu* popup_ = nullptr;
};
