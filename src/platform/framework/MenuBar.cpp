/*
 * Joins the root of a menu item tree to a Qt menu bar widget and decides which commands can be
 * chosen. Two application-wide flags, the switch and the hold, combine into one state that is
 * pushed to the listed bars that have a window. Choice and shortcut lookups walk the item tree and
 * its own flags, not the Qt widgets.
 */
#include "platform/framework/MenuBar.h"

#include "platform/framework/DesktopHabits.h"

#include "platform/framework/Window.h"

#include <QAction>
#include <QMenuBar>

#include <algorithm>
#include <vector>

namespace fw {

namespace {
bool gApplicationEnabled = true;
bool gCommandsHeld = false;
std::vector<MenuBar*>& liveBars() {
  static std::vector<MenuBar*> bars;
  return bars;
}
}  // namespace

MenuBar::MenuBar() : mBar(new QMenuBar) {
  mBar->setStyle(menuStyle());
  mBar->hide();
  liveBars().push_back(this);
}

MenuBar::~MenuBar() {
  auto& bars = liveBars();
  bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
  // The children go first (their actions leave the bar), then the bar widget.
  RemoveAll();
  if (mWindow != nullptr) mWindow->menuBarDestroyed();
  // The pointer is guarded: if Qt has already destroyed the widget with its parent, this deletes
  // null, which does nothing.
  delete mBar.data();
}

void MenuBar::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  if (mBar) mBar->setEnabled(enabled);
}

bool MenuBar::ApplicationEnabled() { return gApplicationEnabled; }

void MenuBar::setApplicationEnabled(bool enabled) {
  gApplicationEnabled = enabled;
  for (MenuBar* bar : liveBars()) {
    if (bar->window() != nullptr) bar->setEnabled(CommandsEnabled());
  }
}

void MenuBar::setCommandsHeld(bool held) {
  gCommandsHeld = held;
  // Setting the switch to its present value makes the bars take the combined state again: with the
  // switch on, a hold turns them off and its end turns them on.
  setApplicationEnabled(gApplicationEnabled);
}

bool MenuBar::CommandsEnabled() { return gApplicationEnabled && !gCommandsHeld; }

void MenuBar::addChildAction(QAction* action) {
  if (mBar) mBar->addAction(action);
}

bool MenuBar::CanChoose(const MenuItem& item) const {
  if (&item == this || item.IsSeparator() || item.Count() > 0) return false;
  // Climbs from the item to its root; the bar's own visibility does not count.
  for (const MenuItem* i = &item; i != nullptr; i = i->Parent()) {
    if (!i->Enabled()) return false;
    if (i != this && !i->Visible()) return false;
    if (i->Parent() == nullptr && i != this) return false;  // not of this bar
  }
  return true;
}

namespace {

MenuItem* findShortcut(const MenuItem& parent, const Chord& chord) {
  for (int i = 0; i < parent.Count(); ++i) {
    MenuItem* c = parent.Item(i);
    if (!c->Visible()) continue;  // a hidden item hides everything under it
    if (c->Count() > 0) {
      if (MenuItem* found = findShortcut(*c, chord)) return found;
    } else if (!c->IsSeparator()) {
      const Shortcut s = parseShortcut(c->KeyboardShortcut());
      // Disabled items match too, so a result here does not mean that CanChoose accepts it.
      if (s.valid() && s.key == chord.key && s.modifiers == chord.modifiers) return c;
    }
  }
  return nullptr;
}

void autoEnable(MenuItem& parent) {
  for (int i = 0; i < parent.Count(); ++i) {
    MenuItem* c = parent.Item(i);
    if (c->AutoEnable()) c->setEnabled(true);
    autoEnable(*c);
  }
}

}  // namespace

MenuItem* MenuBar::ItemForShortcut(int qtKey, Qt::KeyboardModifiers modifiers,
                                   quint32 nativeKey) const {
  // The chords in their order: the key as the layout gives it wins over the
  // key in its US place (Keys.h).
  for (const Chord& chord : shortcutChords(qtKey, modifiers, nativeKey)) {
    // The whole tree is searched for one chord before the next, so a late item matching the first
    // chord beats an early one matching the second.
    if (MenuItem* found = findShortcut(*this, chord)) return found;
  }
  return nullptr;
}

void MenuBar::ApplyAutoEnable() { autoEnable(*this); }

}  // namespace fw
