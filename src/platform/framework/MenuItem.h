#pragma once

#include "platform/framework/Keys.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace fw {

class MenuBar;

// The framework's menu item: a node of a menu tree (a menu bar's, a popup
// menu's or a contextual menu's). An item with children shows as a menu or
// submenu, an item captioned "-" as a separator; "&" before a letter marks the
// mnemonic. Items carry no behaviour unless a subclass overrides Action; the
// window that holds the bar runs the handlers bound to the item's name.
// GUI thread only.
class MenuItem {
 public:
  explicit MenuItem(const QString& name = QString(), const QString& text = QString());
  virtual ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  QString Name() const { return mName; }
  void setName(const QString& name) { mName = name; }
  QString Text() const { return mText; }
  void setText(const QString& text);
  bool Enabled() const { return mEnabled; }
  virtual void setEnabled(bool enabled);
  bool Visible() const { return mVisible; }
  void setVisible(bool visible);
  bool Checked() const { return mChecked; }
  void setChecked(bool checked);
  // Enabled at every menu refresh, before the window's EnableMenuItems.
  bool AutoEnable() const { return mAutoEnable; }
  void setAutoEnable(bool autoEnable) { mAutoEnable = autoEnable; }
  // "Cmd+Shift+N" and the like (fw::parseShortcut); empty for none.
  QString KeyboardShortcut() const { return mShortcutText; }
  void setKeyboardShortcut(const QString& text);
  QVariant Tag() const { return mTag; }
  void setTag(const QVariant& tag) { mTag = tag; }
  bool IsSeparator() const { return !mLiteral && mText == QLatin1String("-"); }
  // A literal item shows its text as written: "-" is text, "&" is shown.
  void setLiteral(bool literal);

  // Adds `item` as the last child (owned from now on); returns it.
  MenuItem* Append(std::unique_ptr<MenuItem> item);
  MenuItem* Append(MenuItem* item) { return Append(std::unique_ptr<MenuItem>(item)); }
  // A new plain item as the last child.
  MenuItem* AddItem(const QString& text, const QVariant& tag = QVariant());
  // A new literal item (text from outside, such as a user's name) as the last child.
  MenuItem* AddLiteralItem(const QString& text, const QVariant& tag = QVariant());
  int Count() const { return static_cast<int>(mChildren.size()); }
  MenuItem* Item(int index) const;
  // The direct child of that name (letter case ignored), or nullptr.
  MenuItem* Child(const QString& name) const;
  // The item of that name anywhere below this one (letter case ignored), or nullptr.
  MenuItem* FindItem(const QString& name) const;
  MenuItem* Parent() const { return mParent; }
  void RemoveAll();

  // The item's own action when chosen; true = handled (the window's handlers
  // then do not run).
  virtual bool Action() { return false; }

  // Shows the children as a popup menu at the pointer (or at a global point),
  // waits for the choice, runs the chosen item's Action and returns the item;
  // nullptr when nothing was chosen.
  MenuItem* PopUp();
  MenuItem* PopUpAt(QPoint global, bool runAction = true);

  QAction* action() const { return mAction.get(); }
  QMenu* menu() const { return mMenu.get(); }

 protected:
  // The bar at the root of this item's tree, or nullptr.
  MenuBar* bar() const;
  virtual void addChildAction(QAction* action);

 private:
  void updateActionText();
  void ensureMenu();
  MenuItem* itemForAction(const QAction* a);

  QString mName;
  QString mText;
  QString mShortcutText;
  QVariant mTag;
  std::unique_ptr<QAction> mAction;
  std::unique_ptr<QMenu> mMenu;
  std::vector<std::unique_ptr<MenuItem>> mChildren;
  MenuItem* mParent = nullptr;
  bool mEnabled = true;
  bool mVisible = true;
  bool mChecked = false;
  bool mAutoEnable = true;
  bool mLiteral = false;

  friend class MenuBar;
};

// Items that macOS shows in its application menu; here they stay where they
// are built (at the end of the File menu). Menu items in every other respect.
class AppleMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};
class PrefsMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};

}  // namespace fw
