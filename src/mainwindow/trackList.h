#pragma once

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <functional>

// The track list of the open playlist: one row per listed track, as
// general::trackListRow makes them.
class libPlaylist : public fw::ListBox {
 public:
  explicit libPlaylist(fw::Window& host) : fw::ListBox(host, 11) {}

  // The contextual-menu event: its handler may fill `base` (or show a menu
  // of its own) and returns true for `base` to pop up.
  std::function<bool(fw::MenuItem& base, int x, int y)> onConstructContextualMenu;
  bool ConstructContextualMenu(fw::MenuItem& base, int x, int y) override {
    return onConstructContextualMenu ? onConstructContextualMenu(base, x, y)
                                     : fw::ListBox::ConstructContextualMenu(base, x, y);
  }
};
