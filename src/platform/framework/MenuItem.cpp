#include "platform/framework/MenuItem.h"

#include "platform/framework/DesktopHabits.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Window.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace fw {

namespace {

// Escape in a menu opened from a menu bar closes it and gives the keyboard
// back to the control that had it. (Qt's own menu leaves the bar holding the
// keyboard with the menu's title lit, and Space, Backspace and the shortcuts
// then do nothing until Escape is pressed again.)
class BarMenuEscape : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape ||
        (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) !=
            Qt::KeyboardModifiers()) {
      return false;
    }
    auto* menu = qobject_cast<QMenu*>(watched);
    QMenuBar* bar = menu != nullptr ? barOf(*menu) : nullptr;
    if (bar == nullptr) return false;  // a submenu: Escape goes back to its parent menu
    menu->hide();
    // A bar that had taken the keyboard itself (F10, an access key) gives it back too.
    if (bar->hasFocus()) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(bar, &escape);
    }
    return true;
  }

 private:
  static QMenuBar* barOf(const QMenu& menu) {
    for (QObject* o : menu.menuAction()->associatedObjects()) {
      if (auto* bar = qobject_cast<QMenuBar*>(o)) return bar;
    }
    return nullptr;
  }
};

QObject* barMenuEscape() {
  static QPointer<BarMenuEscape> filter;
  if (!filter) filter = new BarMenuEscape(QCoreApplication::instance());
  return filter;
}

}  // namespace

MenuItem::MenuItem(const QString& name, const QString& text)
    : mName(name), mText(text), mAction(std::make_unique<QAction>()) {
  updateActionText();
  QObject::connect(mAction.get(), &QAction::triggered, [this] {
    // A command of a window's bar (popups answer through PopUp).
    MenuBar* root = bar();
    if (root != nullptr && root->window() != nullptr) {
      fw::invoke([&] { root->window()->RunMenuItem(*this); });
    }
  });
}

MenuItem::~MenuItem() {
  // Children first: their actions leave this item's menu as they go.
  mChildren.clear();
}

void MenuItem::setText(const QString& text) {
  mText = text;
  updateActionText();
}

void MenuItem::setEnabled(bool enabled) {
  mEnabled = enabled;
  mAction->setEnabled(enabled);
}

void MenuItem::setVisible(bool visible) {
  mVisible = visible;
  mAction->setVisible(visible);
}

void MenuItem::setChecked(bool checked) {
  mChecked = checked;
  mAction->setCheckable(checked);
  mAction->setChecked(checked);
}

void MenuItem::setKeyboardShortcut(const QString& text) {
  mShortcutText = text;
  updateActionText();
}

void MenuItem::updateActionText() {
  mAction->setSeparator(IsSeparator());
  // The shortcut shows in the menu's key column; the window dispatches it
  // itself (after the menu refresh), so Qt never grabs it.
  const QString keys = shortcutDisplayText(parseShortcut(mShortcutText));
  QString shown = mText;
  if (mLiteral) {
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
  }
  // A menu title's access key (fw::setAccessKey) is marked where it first occurs.
  const QString accessKey = mAction->property("fwAccessKey").toString();
  if (!accessKey.isEmpty()) {
    const qsizetype at = shown.indexOf(accessKey, 0, Qt::CaseInsensitive);
    if (at >= 0) shown.insert(at, QLatin1Char('&'));
  }
  // A separator shows no text (some styles draw it beside the line).
  if (IsSeparator()) shown.clear();
  mAction->setText(keys.isEmpty() ? shown : shown + QLatin1Char('\t') + keys);
}

MenuBar* MenuItem::bar() const {
  const MenuItem* root = this;
  while (root->mParent != nullptr) root = root->mParent;
  return dynamic_cast<MenuBar*>(const_cast<MenuItem*>(root));
}

void MenuItem::ensureMenu() {
  if (mMenu) return;
  mMenu = std::make_unique<QMenu>();
  mMenu->setStyle(menuStyle());
  mMenu->installEventFilter(barMenuEscape());
  mAction->setMenu(mMenu.get());
  QObject::connect(mMenu.get(), &QMenu::aboutToShow, [this] {
    MenuBar* root = bar();
    if (root != nullptr && root->window() != nullptr) {
      fw::invoke([&] { root->window()->RefreshMenus(); });
    }
  });
}

void MenuItem::addChildAction(QAction* action) {
  ensureMenu();
  mMenu->addAction(action);
}

MenuItem* MenuItem::Append(std::unique_ptr<MenuItem> item) {
  MenuItem* raw = item.get();
  raw->mParent = this;
  mChildren.push_back(std::move(item));
  addChildAction(raw->mAction.get());
  return raw;
}

MenuItem* MenuItem::AddItem(const QString& text, const QVariant& tag) {
  MenuItem* item = Append(std::make_unique<MenuItem>(QString(), text));
  item->setTag(tag);
  return item;
}

MenuItem* MenuItem::AddLiteralItem(const QString& text, const QVariant& tag) {
  auto item = std::make_unique<MenuItem>(QString(), text);
  item->setLiteral(true);
  item->setTag(tag);
  return Append(std::move(item));
}

void MenuItem::setLiteral(bool literal) {
  mLiteral = literal;
  updateActionText();
}

MenuItem* MenuItem::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return mChildren[static_cast<size_t>(index)].get();
}

MenuItem* MenuItem::Child(const QString& name) const {
  for (const auto& c : mChildren) {
    if (c->mName.compare(name, Qt::CaseInsensitive) == 0) return c.get();
  }
  return nullptr;
}

MenuItem* MenuItem::FindItem(const QString& name) const {
  for (const auto& c : mChildren) {
    if (c->mName.compare(name, Qt::CaseInsensitive) == 0) return c.get();
    if (MenuItem* below = c->FindItem(name)) return below;
  }
  return nullptr;
}

void MenuItem::RemoveAll() { mChildren.clear(); }

MenuItem* MenuItem::itemForAction(const QAction* a) {
  if (a == nullptr) return nullptr;
  if (mAction.get() == a) return this;
  for (const auto& c : mChildren) {
    if (MenuItem* found = c->itemForAction(a)) return found;
  }
  return nullptr;
}

MenuItem* MenuItem::PopUp() { return PopUpAt(QCursor::pos()); }

MenuItem* MenuItem::PopUpAt(QPoint global, bool runAction) {
  if (mChildren.empty()) return nullptr;
  ensureMenu();
  QAction* chosen = nullptr;
  // The menu's loop is modal: on a cooperative thread it runs on the GUI stack.
  Thread::RunOnMainStack([&] { chosen = mMenu->exec(global); });
  MenuItem* item = itemForAction(chosen);
  if (item == this) item = nullptr;
  if (item != nullptr && runAction) {
    fw::invoke([&] { item->Action(); });
  }
  return item;
}

}  // namespace fw
